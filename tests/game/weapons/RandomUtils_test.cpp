/*
 * Covers the helpers that spread a volley, some returning lists of angles and others a random
 * direction around a transform's forward axis. The list helpers refill and return one shared list,
 * so a result is valid only until the next call and must be copied to be kept. Random results are
 * sampled many times and checked against bounds, not exact values.
 */
#include "game/weapons/RandomUtils.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "tests/support/TestWorld.h"

namespace {

// Normalizes its inputs, so any non-zero vectors will do; the clamp keeps rounding from giving
// NaN.
float AngleBetween(glm::vec3 a, glm::vec3 b) {
  return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST(RandomUtilsTest, EvenSpreadWithIntervalAlternatesOutward) {
  struct Case {
    std::int32_t count;
    std::vector<float> expected;
  };
  // An odd count starts at the centre and an even one skips it; pairs then step outward, positive
  // side first. A negative count gives an empty list.
  const std::vector<Case> cases = {
      {5, {0, 10, -10, 20, -20}}, {4, {10, -10, 20, -20}}, {1, {0}}, {2, {10, -10}}, {-3, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RandomUtils::GetEvenSpreadWithInterval(10, c.count), c.expected) << c.count;
}

TEST(RandomUtilsTest, ZeroProjectilesIsReportedAndEmpty) {
  testing_support::LogCapture log;
  EXPECT_TRUE(RandomUtils::GetEvenSpreadWithInterval(10, 0).empty());
  EXPECT_TRUE(log.Contains(RandomUtils::kNoProjectiles));
}

TEST(RandomUtilsTest, ListOperationsShareOneListThatEachCallRefills) {
  const std::vector<float>& first = RandomUtils::GetEvenSpreadWithInterval(5, 3);
  // This must be a copy, because the next call overwrites the list that the reference points to.
  const std::vector<float> kept = first;
  const std::vector<float>& second = RandomUtils::GetEvenSpreadAroundZero(30, 2);
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.size(), 2u);
  EXPECT_NE(kept, second);
}

TEST(RandomUtilsTest, EvenSpreadAroundZeroAlternatesSides) {
  engine::Random::Seed(7);
  for (int round = 0; round < 50; ++round) {
    const auto& r = RandomUtils::GetEvenSpreadAroundZero(15, 5);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], 0.0f);
    for (std::size_t i = 1; i < r.size(); ++i) {
      // After the zero at the front, odd positions lie on the positive side and even ones on the
      // negative.
      if (i % 2 == 1) {
        EXPECT_GE(r[i], 0.0f);
        EXPECT_LE(r[i], 15.0f);
      } else {
        EXPECT_LE(r[i], 0.0f);
        EXPECT_GE(r[i], -15.0f);
      }
    }
  }
}

TEST(RandomUtilsTest, TwoDimensionalSpreadStaysInItsPlaneAndWithinTheBound) {
  testing_support::TestWorld world;
  auto& o = world.CreateObject("Muzzle");
  // The yaw separates the object's axes from the world's, so a spread built on world axes would
  // fail the check against Right.
  o.transform().SetEulerAngles({0, 30, 0});
  const glm::vec3 forward = o.transform().Forward();
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 zy = RandomUtils::GetRandom2DSpread(o.transform(), SpreadType::ZY, 12);
    EXPECT_LE(AngleBetween(zy, forward), 12.001f);
    EXPECT_NEAR(glm::dot(zy, o.transform().Right()), 0.0f, 1e-5f);  // only up and down
    const glm::vec3 xz = RandomUtils::GetRandom2DSpread(o.transform(), SpreadType::XZ, 12);
    EXPECT_NEAR(xz.y, 0.0f, 1e-5f);  // only sideways
  }
  EXPECT_NEAR(glm::length(RandomUtils::GetRandom2DSpread(o.transform(), SpreadType::ZY, 0) - forward), 0.0f, 1e-6f);
}

TEST(RandomUtilsTest, ACurveScalesTheBound) {
  testing_support::TestWorld world;
  auto& o = world.CreateObject("Muzzle");
  // The curve is 0.25 everywhere, so a bound of 40 shrinks to 40 x 0.25 = 10 degrees.
  const engine::AnimationCurve quarter = engine::AnimationCurve::Constant(0, 1, 0.25f);
  for (int i = 0; i < 200; ++i) {
    EXPECT_LE(AngleBetween(RandomUtils::GetRandom2DSpread(o.transform(), SpreadType::ZY, 40, &quarter), {0, 0, 1}), 10.001f);
    // The wider limit leaves room for two perpendicular turns of 10 degrees, which together reach
    // about 14.1.
    EXPECT_LE(AngleBetween(RandomUtils::GetRandom3DSpread(o.transform(), 40, &quarter), {0, 0, 1}), 14.2f);
  }
}

}  // namespace
