#pragma once
// A multimap kept in chained-hash arrays, so the asset format can store it as it lives.
// Every Add makes a new entry; a key's values come back in insertion order.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

// The table of hash-table sizes: 104 primes, each about 1.2 times the one before.
struct LookupPrimes {
  static constexpr std::int32_t kMaxPrime = 2146435069;
  static const std::vector<std::int32_t>& Table();
  // The smallest table prime not below `min`, or `min` itself above every prime.
  static std::int32_t GetPrime(std::int64_t min);
  // The size after growing from `oldSize` entries.
  static std::int32_t ExpandPrime(std::int32_t oldSize);
};

// Hash codes are stored with the entries, so they must not change between runs or builds:
// texts hash with FNV-1a rather than the standard library's hash.
template <class K>
std::int32_t LookupHashCode(const K& key) {
  std::uint64_t h;
  if constexpr (std::is_convertible_v<const K&, std::string_view>) {
    std::uint32_t f = 2166136261u;
    for (unsigned char c : std::string_view(key)) f = (f ^ c) * 16777619u;
    h = f;
  } else {
    h = static_cast<std::uint64_t>(std::hash<K>{}(key));
    h ^= h >> 32;
  }
  return static_cast<std::int32_t>(h & 0x7FFFFFFFu);
}

template <class TKey, class TElement>
class SerializableLookup {
 public:
  // Error texts; each is its own name.
  struct SR {
    static constexpr const char* InvalidOperation_EnumFailedVersion = "InvalidOperation_EnumFailedVersion";
    static constexpr const char* InvalidOperation_EnumOpCantHappen = "InvalidOperation_EnumOpCantHappen";
    static constexpr const char* ArgumentOutOfRange_Index = "ArgumentOutOfRange_Index";
    static constexpr const char* Argument_InvalidArrayType = "Argument_InvalidArrayType";
    static constexpr const char* NotSupported_ValueCollectionSet = "NotSupported_ValueCollectionSet";
    static constexpr const char* Arg_RankMultiDimNotSupported = "Arg_RankMultiDimNotSupported";
    static constexpr const char* Arg_ArrayPlusOffTooSmall = "Arg_ArrayPlusOffTooSmall";
    static constexpr const char* Arg_NonZeroLowerBound = "Arg_NonZeroLowerBound";
    static constexpr const char* NotSupported_KeyCollectionSet = "NotSupported_KeyCollectionSet";
    static constexpr const char* Arg_WrongType = "Arg_WrongType";
    static constexpr const char* ArgumentOutOfRange_NeedNonNegNum = "ArgumentOutOfRange_NeedNonNegNum";
    static constexpr const char* Arg_HTCapacityOverflow = "Arg_HTCapacityOverflow";
    static constexpr const char* Argument_AddingDuplicate = "Argument_AddingDuplicate";
  };
  // Tag for the constructor that uses its capacity as it is.
  struct ExactCapacity {};

  // A read-only snapshot of one key's entries; enumerating it after the lookup has changed fails.
  class ValueCollection {
   public:
    std::size_t Count() const { return _positions.size(); }
    void Add(const TElement&) { throw std::logic_error(SR::NotSupported_ValueCollectionSet); }
    bool Remove(const TElement&) { throw std::logic_error(SR::NotSupported_ValueCollectionSet); }
    void Clear() { throw std::logic_error(SR::NotSupported_ValueCollectionSet); }

    class iterator {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = TElement;
      using difference_type = std::ptrdiff_t;
      using pointer = const TElement*;
      using reference = const TElement&;
      iterator(const ValueCollection* c, std::size_t i) : _c(c), _i(i) {}
      const TElement& operator*() const {
        _c->Check();
        return _c->_lookup->entriesValue[static_cast<std::size_t>(_c->_positions[_i])];
      }
      iterator& operator++() {
        _c->Check();
        ++_i;
        return *this;
      }
      friend bool operator==(const iterator& a, const iterator& b) { return a._i == b._i; }

     private:
      const ValueCollection* _c;
      std::size_t _i;
    };
    iterator begin() const {
      Check();
      return iterator(this, 0);
    }
    iterator end() const { return iterator(this, _positions.size()); }

   private:
    friend class SerializableLookup;
    ValueCollection(const SerializableLookup* l, std::vector<std::int32_t> p)
        : _lookup(l), _positions(std::move(p)), _version(l->version) {}
    void Check() const {
      if (_lookup->version != _version) throw std::logic_error(SR::InvalidOperation_EnumFailedVersion);
    }
    const SerializableLookup* _lookup;
    std::vector<std::int32_t> _positions;
    std::int32_t _version;
  };

  class Grouping {
   public:
    const TKey& Key() const { return _key; }
    const ValueCollection& Values() const { return _values; }
    auto begin() const { return _values.begin(); }
    auto end() const { return _values.end(); }

   private:
    friend class SerializableLookup;
    Grouping(TKey k, ValueCollection v) : _key(std::move(k)), _values(std::move(v)) {}
    TKey _key;
    ValueCollection _values;
  };

  // One grouping per distinct key, in order of first appearance.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Grouping;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Grouping;
    iterator(const SerializableLookup* l, std::int32_t i) : _l(l), _i(i) { Skip(); }
    Grouping operator*() const {
      const TKey& k = _l->entriesKey[static_cast<std::size_t>(_i)];
      return Grouping(k, (*_l)[k]);
    }
    iterator& operator++() {
      ++_i;
      Skip();
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a._i == b._i; }

   private:
    void Skip() {
      while (_i < _l->count && !_l->IsFirstOfKey(_i)) ++_i;
    }
    const SerializableLookup* _l;
    std::int32_t _i;
  };

  // Room for the first table prime, 3.
  SerializableLookup() { Initialize(LookupPrimes::Table()[0]); }
  // Room for `capacity`, rounded up to a table prime.
  explicit SerializableLookup(std::int32_t capacity) {
    if (capacity < 0) throw std::out_of_range(SR::Arg_HTCapacityOverflow);
    Initialize(LookupPrimes::GetPrime(capacity));
  }
  // Room for exactly `capacity`.
  SerializableLookup(std::int32_t capacity, ExactCapacity) {
    if (capacity < 0) throw std::out_of_range(SR::Arg_HTCapacityOverflow);
    Initialize(capacity);
  }

  void Add(const TKey& key, const TElement& value) {
    if constexpr (requires { key == nullptr; }) {
      if (key == nullptr) throw std::invalid_argument("key");
    }
    if (buckets.empty()) Initialize(LookupPrimes::Table()[0]);
    if (count == static_cast<std::int32_t>(entriesKey.size())) Resize(LookupPrimes::ExpandPrime(count));
    const std::int32_t h = LookupHashCode(key);
    const auto b = static_cast<std::size_t>(h) % buckets.size();
    const auto i = static_cast<std::size_t>(count);
    entriesHashCode[i] = h;
    entriesNext[i] = buckets[b];
    entriesKey[i] = key;
    entriesValue[i] = value;
    buckets[b] = count;
    ++count;
    ++version;
  }

  ValueCollection operator[](const TKey& key) const {
    std::vector<std::int32_t> positions;
    ForEachOfKey(key, [&](std::int32_t i) { positions.push_back(i); });
    std::reverse(positions.begin(), positions.end());  // chains run newest first
    return ValueCollection(this, std::move(positions));
  }
  bool Contains(const TKey& key) const { return Find(key) >= 0; }
  // The newest value of the key.
  bool TryGetValue(const TKey& key, TElement& value) const {
    const std::int32_t i = Find(key);
    if (i < 0) return false;
    value = entriesValue[static_cast<std::size_t>(i)];
    return true;
  }
  std::int32_t Count() const { return count; }

  void Clear() {
    std::fill(buckets.begin(), buckets.end(), -1);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
      entriesHashCode[i] = 0;
      entriesNext[i] = -1;
      entriesKey[i] = TKey{};
      entriesValue[i] = TElement{};
    }
    count = 0;
    ++version;
  }

  // Rebuilds with exactly Count() slots; entries come out grouped by key.
  void TrimExcess() {
    SerializableLookup fresh(count, ExactCapacity{});
    for (const Grouping& g : *this)
      for (const TElement& v : g) fresh.Add(g.Key(), v);
    const std::int32_t v = version;
    *this = std::move(fresh);
    version = v + 1;
  }

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count); }

  // Checks arrays read from outside: lengths, indices and chains, so that no lookup can
  // read out of bounds or loop. Gives what is wrong, or an empty text.
  std::string Validate() const {
    const std::size_t n = entriesKey.size();
    if (entriesValue.size() != n || entriesHashCode.size() != n || entriesNext.size() != n || buckets.size() != n)
      return "the entry and bucket arrays differ in length";
    if (count < 0 || static_cast<std::size_t>(count) > n) return "count is outside the entry arrays";
    std::size_t reached = 0;
    for (std::size_t b = 0; b < n; ++b) {
      for (std::int32_t i = buckets[b], prev = count; i != -1; prev = i, i = entriesNext[static_cast<std::size_t>(i)]) {
        if (i < 0 || i >= prev) return "a chain of entries is broken";
        const auto e = static_cast<std::size_t>(i);
        if (entriesHashCode[e] != LookupHashCode(entriesKey[e])) return "an entry's hash code does not match its key";
        if (static_cast<std::size_t>(entriesHashCode[e]) % n != b) return "an entry is in the wrong bucket";
        ++reached;
      }
    }
    if (reached != static_cast<std::size_t>(count)) return "some entries are in no bucket";
    return {};
  }

  // The stored arrays (the live store).
  std::vector<std::int32_t> buckets;
  std::int32_t count = 0;
  std::vector<std::int32_t> entriesHashCode;
  std::vector<std::int32_t> entriesNext;
  std::vector<TKey> entriesKey;
  std::vector<TElement> entriesValue;

 private:
  void Initialize(std::int32_t size) {
    const auto n = static_cast<std::size_t>(size);
    buckets.assign(n, -1);
    entriesHashCode.assign(n, 0);
    entriesNext.assign(n, -1);
    entriesKey.assign(n, TKey{});
    entriesValue.assign(n, TElement{});
    count = 0;
  }

  void Resize(std::int32_t size) {
    const auto n = static_cast<std::size_t>(size);
    buckets.assign(n, -1);
    entriesHashCode.resize(n, 0);
    entriesNext.resize(n, -1);
    entriesKey.resize(n);
    entriesValue.resize(n);
    for (std::int32_t i = 0; i < count; ++i) {
      const auto e = static_cast<std::size_t>(i);
      const auto b = static_cast<std::size_t>(entriesHashCode[e]) % n;
      entriesNext[e] = buckets[b];
      buckets[b] = i;
    }
  }

  template <class F>
  void ForEachOfKey(const TKey& key, F&& f) const {
    if (buckets.empty()) return;
    const std::int32_t h = LookupHashCode(key);
    for (std::int32_t i = buckets[static_cast<std::size_t>(h) % buckets.size()]; i >= 0;
         i = entriesNext[static_cast<std::size_t>(i)])
      if (entriesHashCode[static_cast<std::size_t>(i)] == h && entriesKey[static_cast<std::size_t>(i)] == key) f(i);
  }
  std::int32_t Find(const TKey& key) const {
    if (buckets.empty()) return -1;
    const std::int32_t h = LookupHashCode(key);
    for (std::int32_t i = buckets[static_cast<std::size_t>(h) % buckets.size()]; i >= 0;
         i = entriesNext[static_cast<std::size_t>(i)])
      if (entriesHashCode[static_cast<std::size_t>(i)] == h && entriesKey[static_cast<std::size_t>(i)] == key) return i;
    return -1;
  }
  // No older entry (further down the chain) has the same key.
  bool IsFirstOfKey(std::int32_t i) const {
    const auto e = static_cast<std::size_t>(i);
    for (std::int32_t j = entriesNext[e]; j >= 0; j = entriesNext[static_cast<std::size_t>(j)])
      if (entriesHashCode[static_cast<std::size_t>(j)] == entriesHashCode[e] &&
          entriesKey[static_cast<std::size_t>(j)] == entriesKey[e])
        return false;
    return true;
  }

  std::int32_t version = 0;
};

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections
