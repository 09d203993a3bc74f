#pragma once
// A plain key and value pair with value equality; kept out of asset data.

#include <utility>

namespace Tavrin::Services::Localization::Utils::Collections {

template <class TKey, class TValue>
class NoSerializedPair {
 public:
  NoSerializedPair() = default;
  NoSerializedPair(TKey key, TValue value) : _key(std::move(key)), _value(std::move(value)) {}

  const TKey& Key() const { return _key; }
  TKey& Key() { return _key; }
  void SetKey(TKey key) { _key = std::move(key); }
  const TValue& Value() const { return _value; }
  TValue& Value() { return _value; }
  void SetValue(TValue value) { _value = std::move(value); }

  friend bool operator==(const NoSerializedPair& a, const NoSerializedPair& b) { return a._key == b._key && a._value == b._value; }

 private:
  TKey _key{};
  TValue _value{};
};

}  // namespace Tavrin::Services::Localization::Utils::Collections
