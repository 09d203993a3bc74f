#pragma once
// The base of the dictionaries that the asset format can store. The live map is what the
// game uses; the two parallel arrays exist only around writing and reading an asset.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

template <class TKey = void, class TValue = void, class TValueStorage = void>
class SerializableDictionaryBase;

// The type-free root, SerializableDictionaryBase<>, with the base of the value boxes.
template <>
class SerializableDictionaryBase<void, void, void> {
 public:
  // Boxes values the asset format cannot write directly; a box has one field, `data`.
  struct Storage {};

 protected:
  SerializableDictionaryBase() = default;
  ~SerializableDictionaryBase() = default;
};

// TValueStorage is TValue itself for plain values, or a box type derived from Storage.
template <class TKey, class TValue, class TValueStorage>
class SerializableDictionaryBase : public SerializableDictionaryBase<> {
 public:
  using Map = std::unordered_map<TKey, TValue>;
  using value_type = typename Map::value_type;
  static constexpr bool kBoxed = !std::is_same_v<TValue, TValueStorage>;
  static_assert(!kBoxed || std::is_base_of_v<SerializableDictionaryBase<>::Storage, TValueStorage>,
                "a value box derives from SerializableDictionaryBase<>::Storage");

  SerializableDictionaryBase() = default;
  explicit SerializableDictionaryBase(const Map& map) : m_dict(map) {}

  // --- the map ---------------------------------------------------------------------
  // Reading a missing key fails, like the map's indexer.
  const TValue& operator[](const TKey& key) const {
    auto it = m_dict.find(key);
    if (it == m_dict.end()) throw std::out_of_range("The given key was not present in the dictionary.");
    return it->second;
  }
  // The indexer's set: adds or replaces.
  void Set(const TKey& key, TValue value) { m_dict.insert_or_assign(key, std::move(value)); }
  void Add(const TKey& key, TValue value) {
    if (!m_dict.emplace(key, std::move(value)).second)
      throw std::invalid_argument("An item with the same key has already been added.");
  }
  bool ContainsKey(const TKey& key) const { return m_dict.count(key) != 0; }
  bool Remove(const TKey& key) { return m_dict.erase(key) != 0; }
  bool TryGetValue(const TKey& key, TValue& value) const {
    auto it = m_dict.find(key);
    if (it == m_dict.end()) return false;
    value = it->second;
    return true;
  }
  void Clear() { m_dict.clear(); }
  std::size_t Count() const { return m_dict.size(); }
  std::vector<TKey> Keys() const {
    std::vector<TKey> k;
    k.reserve(m_dict.size());
    for (auto& [key, v] : m_dict) k.push_back(key);
    return k;
  }
  std::vector<TValue> Values() const {
    std::vector<TValue> vs;
    vs.reserve(m_dict.size());
    for (auto& [k, v] : m_dict) vs.push_back(v);
    return vs;
  }
  void CopyTo(std::span<std::pair<TKey, TValue>> array, std::size_t index) const {
    if (index > array.size()) throw std::out_of_range("index");
    if (array.size() - index < m_dict.size()) throw std::invalid_argument("Destination array is not long enough.");
    for (auto& [k, v] : m_dict) array[index++] = {k, v};
  }
  auto begin() const { return m_dict.begin(); }
  auto end() const { return m_dict.end(); }
  const Map& Live() const { return m_dict; }

  // Clears, then sets every pair of `map`.
  template <class R>
  void CopyFrom(const R& map) {
    m_dict.clear();
    for (auto& [k, v] : map) Set(k, v);
  }

  // Removes every pair the predicate holds for; gives how many. An empty predicate removes nothing.
  std::size_t RemoveAll(const std::function<bool(const value_type&)>& predicate) {
    if (!predicate) return 0;
    std::vector<TKey> doomed;
    for (auto& pair : m_dict)
      if (predicate(pair)) doomed.push_back(pair.first);
    for (auto& k : doomed) m_dict.erase(k);
    return doomed.size();
  }

  // --- around writing and reading an asset -------------------------------------------
  // Ordered keys are written in ascending order, so that a saved asset does not reshuffle
  // when the hash map grows (the order means nothing when loading).
  void OnBeforeSerialize() {
    std::vector<const value_type*> pairs;
    pairs.reserve(m_dict.size());
    for (auto& p : m_dict) pairs.push_back(&p);
    if constexpr (std::totally_ordered<TKey>)
      std::sort(pairs.begin(), pairs.end(), [](const value_type* a, const value_type* b) { return a->first < b->first; });
    std::vector<TKey> keys;
    std::vector<TValueStorage> values;
    keys.reserve(pairs.size());
    values.reserve(pairs.size());
    for (const value_type* p : pairs) {
      keys.push_back(p->first);
      values.push_back(Box(p->second));
    }
    m_keys = std::move(keys);
    m_values = std::move(values);
  }

  // Arrays that are missing or of unequal length leave the live map as it was.
  void OnAfterDeserialize() {
    if (!m_keys || !m_values || m_keys->size() != m_values->size()) return;
    m_dict.clear();
    for (std::size_t i = 0; i < m_keys->size(); ++i) Set((*m_keys)[i], Unbox((*m_values)[i]));
    m_keys.reset();
    m_values.reset();
  }

  // The stored arrays; empty optionals stand for arrays that are not there.
  std::optional<std::vector<TKey>> m_keys;
  std::optional<std::vector<TValueStorage>> m_values;

 protected:
  static TValueStorage Box(const TValue& v) {
    if constexpr (kBoxed) {
      TValueStorage s{};
      s.data = v;
      return s;
    } else {
      return v;
    }
  }
  static TValue Unbox(const TValueStorage& s) {
    if constexpr (kBoxed)
      return s.data;
    else
      return s;
  }

  Map m_dict;
};

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections
