// Enumeration fields read from data take only the values the code declares.
#include <gtest/gtest.h>

#include "engine/core/EnumValues.h"

namespace enum_values_test {

// A table of numbers is put to EnumValues for two enumerations, one plain and one whose operator|
// makes it a flag set. Contains must accept only the declared values of Stance, but for Lock also
// combinations of declared bits, such as 1048576 | 2. Describe must word the same difference, and
// it lists values in ascending order, so -5 comes first.
enum class Stance : std::int32_t { Handgun = 0, AssaultRiffle = 1, Shotgun = 2, Far = 200, Below = -5 };
// A set of flags: it combines with |.
enum class Lock : std::int32_t { None = 0, X = 2, Y = 4, High = 1 << 20, XY = 6 };
constexpr Lock operator|(Lock a, Lock b) { return static_cast<Lock>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b)); }

}  // namespace enum_values_test

namespace {

using enum_values_test::Lock;
using enum_values_test::Stance;

TEST(EnumValues, AcceptsDeclaredValuesAndFlagCombinationsOnly) {
  using S = engine::EnumValues<Stance>;
  using L = engine::EnumValues<Lock>;
  struct Case {
    // The value is 64 bits wide so that out-of-range input can be tried: 4294967296 cut down to 32
    // bits would be 0 and pass as Handgun.
    bool (*contains)(std::int64_t);
    std::int64_t value;
    bool expected;
  } cases[] = {
      {S::Contains, 0, true},           {S::Contains, 2, true},
      {S::Contains, 200, true},         {S::Contains, -5, true},
      {S::Contains, 3, false},          {S::Contains, -1, false},
      {S::Contains, 4294967296, false}, {L::Contains, 0, true},
      {L::Contains, 6, true},           {L::Contains, (1 << 20) | 2, true},
      {L::Contains, 1, false},          {L::Contains, 8, false},
      {L::Contains, -2, false},
  };
  for (auto& c : cases) EXPECT_EQ(c.contains(c.value), c.expected) << c.value;
  EXPECT_EQ(S::Describe(), "one of -5 (Below), 0 (Handgun), 1 (AssaultRiffle), 2 (Shotgun), 200 (Far)");
  EXPECT_EQ(L::Describe(), "a combination of 0 (None), 2 (X), 4 (Y), 6 (XY)");
}

}  // namespace
