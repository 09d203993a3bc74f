#pragma once
// A dictionary the asset format can store: SerializableDictionary<K, V> keeps its values as
// they are; SerializableDictionary<K, V, Box> wraps each value in a Box (a
// SerializableDictionaryBase<>::Storage with one field `data`) for values that need it.

#include "framework/localization/SerializableDictionaryBase.h"

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

template <class TKey, class TValue, class TValueStorage = TValue>
class SerializableDictionary : public SerializableDictionaryBase<TKey, TValue, TValueStorage> {
 public:
  using Base = SerializableDictionaryBase<TKey, TValue, TValueStorage>;
  SerializableDictionary() = default;
  explicit SerializableDictionary(const typename Base::Map& map) : Base(map) {}
};

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections
