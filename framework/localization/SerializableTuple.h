/*
 * Groups two, three or four values so they can be compared, hashed and printed as one.
 * Construction moves the items in and the accessors hand out const references, so a single item
 * can't be replaced later, though assigning a whole tuple still works. Equality, hash and text
 * take the items in order; hash and text build on the helpers in detail. The std::hash
 * specialization at the end forwards to GetHashCode, which lets a tuple be a key in unordered
 * containers.
 */
#pragma once
// Immutable pairs, triples and quadruples the asset format can store as item1 ... item4.

#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

namespace detail {
// The text form of an item, as "{0}" would show it.
template <class T>
std::string TextOf(const T& v) {
  // bool has to be tested first: it is also integral and would otherwise print as 1 or 0.
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_convertible_v<const T&, std::string>) {
    return std::string(v);
  } else if constexpr (std::is_integral_v<T>) {
    // A char lands here too, so 'A' gives "65".
    return std::to_string(v);
  } else {
    // Whatever is left needs an operator<<. A double gets the stream's default six significant
    // digits: 0.1234567 reads 0.123457.
    std::ostringstream s;
    s << v;
    return s.str();
  }
}
template <class T>
std::size_t HashOf(const T& v) {
  return std::hash<T>{}(v);
}
}  // namespace detail

// Declared without a body, so a tuple of one or five items fails to compile when an object of it
// is made.
template <class... T>
class SerializableTuple;

template <class T1, class T2>
class SerializableTuple<T1, T2> {
 public:
  SerializableTuple() = default;
  SerializableTuple(T1 i1, T2 i2) : item1(std::move(i1)), item2(std::move(i2)) {}
  const T1& Item1() const { return item1; }
  const T2& Item2() const { return item2; }
  friend bool operator==(const SerializableTuple& a, const SerializableTuple& b) {
    return a.item1 == b.item1 && a.item2 == b.item2;
  }
  // Multiplying before the xor makes order count: item hashes 1 and 2 give 33 ^ 2 = 35, but 2 and
  // 1 give 66 ^ 1 = 67.
  std::size_t GetHashCode() const { return detail::HashOf(item1) * 33 ^ detail::HashOf(item2); }
  std::string ToString() const { return "(" + detail::TextOf(item1) + ", " + detail::TextOf(item2) + ")"; }

 private:
  // The braces make a default-built tuple start with zero numbers instead of indeterminate ones.
  T1 item1{};
  T2 item2{};
};

template <class T1, class T2, class T3>
class SerializableTuple<T1, T2, T3> {
 public:
  SerializableTuple() = default;
  SerializableTuple(T1 i1, T2 i2, T3 i3) : item1(std::move(i1)), item2(std::move(i2)), item3(std::move(i3)) {}
  const T1& Item1() const { return item1; }
  const T2& Item2() const { return item2; }
  const T3& Item3() const { return item3; }
  friend bool operator==(const SerializableTuple& a, const SerializableTuple& b) {
    return a.item1 == b.item1 && a.item2 == b.item2 && a.item3 == b.item3;
  }
  // Folds one more item into the pair's hash: item hashes 1, 2, 3 give 35 * 33 = 1155, then 1155 ^
  // 3 = 1152.
  std::size_t GetHashCode() const { return (detail::HashOf(item1) * 33 ^ detail::HashOf(item2)) * 33 ^ detail::HashOf(item3); }
  std::string ToString() const {
    return "(" + detail::TextOf(item1) + ", " + detail::TextOf(item2) + ", " + detail::TextOf(item3) + ")";
  }

 private:
  T1 item1{};
  T2 item2{};
  T3 item3{};
};

template <class T1, class T2, class T3, class T4>
class SerializableTuple<T1, T2, T3, T4> {
 public:
  SerializableTuple() = default;
  SerializableTuple(T1 i1, T2 i2, T3 i3, T4 i4)
      : item1(std::move(i1)), item2(std::move(i2)), item3(std::move(i3)), item4(std::move(i4)) {}
  const T1& Item1() const { return item1; }
  const T2& Item2() const { return item2; }
  const T3& Item3() const { return item3; }
  const T4& Item4() const { return item4; }
  friend bool operator==(const SerializableTuple& a, const SerializableTuple& b) {
    return a.item1 == b.item1 && a.item2 == b.item2 && a.item3 == b.item3 && a.item4 == b.item4;
  }
  std::size_t GetHashCode() const {
    // A fourth item hash of 4 continues from 1152: 38016 ^ 4 = 38020. Large products wrap, which
    // is well defined for size_t.
    return ((detail::HashOf(item1) * 33 ^ detail::HashOf(item2)) * 33 ^ detail::HashOf(item3)) * 33 ^ detail::HashOf(item4);
  }
  std::string ToString() const {
    return "(" + detail::TextOf(item1) + ", " + detail::TextOf(item2) + ", " + detail::TextOf(item3) + ", " +
           detail::TextOf(item4) + ")";
  }

 private:
  T1 item1{};
  T2 item2{};
  T3 item3{};
  T4 item4{};
};

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections

template <class... T>
struct std::hash<Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableTuple<T...>> {
  std::size_t operator()(
      const Tavrin::Services::Localization::Utils::Collections::SerializableCollections::SerializableTuple<T...>& t) const {
    return t.GetHashCode();
  }
};
