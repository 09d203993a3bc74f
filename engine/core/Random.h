#pragma once
// The one seedable random generator of the program.

#include <cstdint>

namespace engine {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  // Uniform in [0, 1], both ends included.
  static float Value();
  // Uniform in [min, max], both ends included.
  static float Range(float min, float max);
  // Uniform integer in [min, max), like an index; min when the range is empty.
  static std::int32_t RangeInt(std::int32_t min, std::int32_t maxExclusive);
};

}  // namespace engine
