/*
 * Draws its numbers from one generator with a fixed starting seed, so the same calls give the same
 * sequence in every run until Seed changes it.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {
std::mt19937_64& Generator() {
  static std::mt19937_64 gen(0x5eed5eedULL);
  return gen;
}
}  // namespace

void Random::Seed(std::uint64_t seed) { Generator().seed(seed); }

float Random::Value() {
  // 2^24 + 1 equally likely values from 0 to 1, both included.
  std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
  return static_cast<float>(d(Generator())) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

std::int32_t Random::RangeInt(std::int32_t min, std::int32_t maxExclusive) {
  // An empty range returns without a draw, leaving the sequence where it was; the check also keeps
  // maxExclusive - 1 from overflowing.
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<std::int32_t> d(min, maxExclusive - 1);
  return d(Generator());
}

}  // namespace engine
