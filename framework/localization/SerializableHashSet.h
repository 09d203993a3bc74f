/*
 * Wraps an unordered set with set algebra and a stored form for assets. The live set serves all
 * queries and changes; OnBeforeSerialize copies it into the optional array, and OnAfterDeserialize
 * rebuilds it from there and drops the array. The operations accept ranges of elements, and those
 * that depend on the number of different elements first reduce the range to a set.
 */
#pragma once
// A hash set the asset format can store: the live set, mirrored into `m_keys` around writing
// and reading an asset.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

class SerializableHashSetBase {
 protected:
  SerializableHashSetBase() = default;
  // Protected and non-virtual: a set can't be deleted through a pointer to this base.
  ~SerializableHashSetBase() = default;
};

template <class T>
class SerializableHashSet : public SerializableHashSetBase {
 public:
  using Set = std::unordered_set<T>;

  SerializableHashSet() = default;
  explicit SerializableHashSet(const Set& set) : m_hashSet(set) {}

  bool Add(const T& item) { return m_hashSet.insert(item).second; }
  bool Contains(const T& item) const { return m_hashSet.count(item) != 0; }
  bool Remove(const T& item) { return m_hashSet.erase(item) != 0; }
  void Clear() { m_hashSet.clear(); }
  std::size_t Count() const { return m_hashSet.size(); }
  auto begin() const { return m_hashSet.begin(); }
  auto end() const { return m_hashSet.end(); }
  const Set& Live() const { return m_hashSet; }

  void CopyTo(std::span<T> array, std::size_t index = 0) const {
    // This test comes first so that the unsigned subtraction below can't wrap. With 5 slots, index
    // 3 and 3 elements, 5 - 3 = 2 is too few and nothing is written.
    if (index > array.size()) throw std::out_of_range("arrayIndex");
    if (array.size() - index < m_hashSet.size()) throw std::invalid_argument("Destination array is not long enough.");
    for (auto& e : m_hashSet) array[index++] = e;
  }

  template <class R>
  void CopyFrom(const R& other) {
    m_hashSet.clear();
    for (auto& e : other) m_hashSet.insert(e);
  }

  template <class R>
  void UnionWith(const R& other) {
    for (auto& e : other) m_hashSet.insert(e);
  }
  template <class R>
  void IntersectWith(const R& other) {
    const Set o = Distinct(other);
    std::erase_if(m_hashSet, [&](const T& e) { return !o.count(e); });
  }
  template <class R>
  void ExceptWith(const R& other) {
    for (auto& e : other) m_hashSet.erase(e);
  }
  template <class R>
  void SymmetricExceptWith(const R& other) {
    // Duplicates must go first, or a repeated element would toggle twice: {1, 2} with [2, 3, 3]
    // gives {1, 3}, while the raw range would insert 3 and erase it again.
    for (auto& e : Distinct(other))
      if (!m_hashSet.erase(e)) m_hashSet.insert(e);
  }
  template <class R>
  bool IsSubsetOf(const R& other) const {
    const Set o = Distinct(other);
    // An empty set is a subset of any range, since all_of holds when there is nothing to test.
    return std::all_of(m_hashSet.begin(), m_hashSet.end(), [&](const T& e) { return o.count(e) != 0; });
  }
  template <class R>
  bool IsProperSubsetOf(const R& other) const {
    const Set o = Distinct(other);
    // Sizes are compared after removing duplicates: {1, 2} is not a proper subset of [1, 2, 2].
    return o.size() > m_hashSet.size() && IsSubsetOf(o);
  }
  template <class R>
  bool IsSupersetOf(const R& other) const {
    // Repeats only repeat the same test, so the range is walked directly; an empty range gives
    // true.
    for (auto& e : other)
      if (!m_hashSet.count(e)) return false;
    return true;
  }
  template <class R>
  bool IsProperSupersetOf(const R& other) const {
    const Set o = Distinct(other);
    return m_hashSet.size() > o.size() && IsSupersetOf(o);
  }
  template <class R>
  bool Overlaps(const R& other) const {
    for (auto& e : other)
      if (m_hashSet.count(e)) return true;
    return false;
  }
  template <class R>
  bool SetEquals(const R& other) const {
    const Set o = Distinct(other);
    // With equal counts of distinct elements, containing all of the other set means equality: {1,
    // 2} equals [2, 1, 1].
    return o.size() == m_hashSet.size() && IsSupersetOf(o);
  }

  // Ordered elements are written in ascending order, for stable asset files.
  void OnBeforeSerialize() {
    std::vector<T> keys(m_hashSet.begin(), m_hashSet.end());
    if constexpr (std::totally_ordered<T>) std::sort(keys.begin(), keys.end());
    m_keys = std::move(keys);
  }
  // Duplicates in the stored array collapse.
  void OnAfterDeserialize() {
    if (!m_keys) return;
    m_hashSet.clear();
    m_hashSet.insert(m_keys->begin(), m_keys->end());
    m_keys.reset();
  }

  // No value means that no array is there, which differs from an empty array: loading the latter
  // clears the live set.
  std::optional<std::vector<T>> m_keys;

 private:
  template <class R>
  static Set Distinct(const R& r) {
    // std::begin and std::end let built-in arrays serve as ranges too.
    return Set(std::begin(r), std::end(r));
  }

  Set m_hashSet;
};

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections
