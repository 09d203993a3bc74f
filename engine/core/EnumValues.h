#pragma once
// The declared values of an enumeration, found at compile time, so that data read from files
// holds only values the code knows. An enumeration that defines operator| is a set of flags:
// any combination of its declared bits is allowed.
//
// The compiler names a template argument that is a declared enumerator by its name and any
// other value as a cast ("(Stance)7"); values from -128 to 255 are looked at, and every
// single bit for flags.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

namespace enum_detail {

template <auto V>
constexpr const char* Signature() {
  return __PRETTY_FUNCTION__;
}

// "Shotgun" for a declared value, empty for any other.
template <auto V>
constexpr std::string_view NameOf() {
  const std::string_view f = Signature<V>();
  const std::size_t eq = f.rfind("V = ");
  if (eq == std::string_view::npos) return {};
  std::string_view n = f.substr(eq + 4);
  n = n.substr(0, n.find_first_of("];"));
  if (n.empty() || n.front() == '(') return {};
  const std::size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

inline constexpr int kLow = -128;
inline constexpr int kHigh = 255;

template <class E, int... I>
constexpr auto ProbeRange(std::integer_sequence<int, I...>) {
  return std::array<std::string_view, sizeof...(I)>{NameOf<static_cast<E>(kLow + I)>()...};
}

template <class E, int... B>
constexpr auto ProbeBits(std::integer_sequence<int, B...>) {
  return std::array<std::string_view, sizeof...(B)>{NameOf<static_cast<E>(static_cast<std::underlying_type_t<E>>(1) << B)>()...};
}

}  // namespace enum_detail

template <class E>
concept FlagsEnum = std::is_enum_v<E> && requires(E a, E b) {
  a | b;
};

template <class E>
struct EnumValues {
  static_assert(std::is_enum_v<E>);
  static constexpr auto range = enum_detail::ProbeRange<E>(
      std::make_integer_sequence<int, enum_detail::kHigh - enum_detail::kLow + 1>());

  // Every bit any declared value of a set of flags has.
  static constexpr std::uint64_t FlagBits() {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < range.size(); ++i)
      if (!range[i].empty() && static_cast<int>(i) + enum_detail::kLow > 0)
        bits |= static_cast<std::uint64_t>(static_cast<int>(i) + enum_detail::kLow);
    if constexpr (FlagsEnum<E>) {
      constexpr int width = static_cast<int>(sizeof(std::underlying_type_t<E>) * 8) - 1;
      constexpr auto high = enum_detail::ProbeBits<E>(std::make_integer_sequence<int, width>());
      for (int b = 0; b < width; ++b)
        if (!high[static_cast<std::size_t>(b)].empty()) bits |= std::uint64_t{1} << b;
    }
    return bits;
  }

  static bool Contains(std::int64_t v) {
    if constexpr (FlagsEnum<E>) {
      return v >= 0 && (static_cast<std::uint64_t>(v) & ~FlagBits()) == 0;
    } else {
      if (v < enum_detail::kLow || v > enum_detail::kHigh) return false;
      return !range[static_cast<std::size_t>(v - enum_detail::kLow)].empty();
    }
  }

  // "one of 0 (Handgun), 1 (AssaultRiffle), 2 (Shotgun)", for messages.
  static std::string Describe() {
    std::string out = FlagsEnum<E> ? "a combination of " : "one of ";
    bool first = true;
    const auto add = [&](std::int64_t v, std::string_view name) {
      if (!first) out += ", ";
      first = false;
      out += std::to_string(v) + " (" + std::string(name) + ")";
    };
    for (std::size_t i = 0; i < range.size(); ++i)
      if (!range[i].empty()) add(static_cast<int>(i) + enum_detail::kLow, range[i]);
    if (first) out += "no declared value";
    return out;
  }
};

}  // namespace engine
