/*
 * Turns a spread angle into shot directions or into lists of angles. The direction methods get a
 * limit from Bound, draw random angles inside it and rotate the object's forward vector. The list
 * methods work in one static vector, so calls to them must not overlap across threads.
 */
#include "game/weapons/RandomUtils.h"

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

std::vector<float> RandomUtils::result;

float RandomUtils::Bound(float angle, const engine::AnimationCurve* curve) {
  if (!curve) return angle;
  // This draw only scales the limit; the caller draws again within it. A curve value of 0.5 with
  // an angle of 10 gives a range of -5 to 5.
  return curve->Evaluate(engine::Random::Value()) * angle;
}

glm::vec3 RandomUtils::GetRandom2DSpread(const engine::Transform& objectTransform, SpreadType spreadType, float angle,
                                         const engine::AnimationCurve* curve) {
  const glm::vec3 axis = spreadType == SpreadType::ZY ? objectTransform.Right() : objectTransform.Up();
  const float bound = Bound(angle, curve);
  const float a = engine::Random::Range(-bound, bound);
  return engine::AngleAxis(a, axis) * objectTransform.Forward();
}

glm::vec3 RandomUtils::GetRandom3DSpread(const engine::Transform& objectTransform, float angle,
                                         const engine::AnimationCurve* curve) {
  const float bound = Bound(angle, curve);
  const float p = engine::Random::Range(-bound, bound);
  const float y = engine::Random::Range(-bound, bound);
  // The turn about the up axis is applied first, then the one about the right axis; both axes are
  // those of the unturned object.
  return engine::AngleAxis(p, objectTransform.Right()) * engine::AngleAxis(y, objectTransform.Up()) * objectTransform.Forward();
}

const std::vector<float>& RandomUtils::GetEvenSpreadAroundZero(float angle, std::int32_t projectileCount) {
  result.clear();
  std::int32_t count = projectileCount;
  if (count % 2 == 1) {  // negative counts are not odd here: they give an empty list
    result.push_back(0);
    --count;
  }
  for (std::int32_t i = 0; i < count; ++i)
    result.push_back(i % 2 == 0 ? engine::Random::Range(0, angle) : engine::Random::Range(0, -angle));
  return result;
}

const std::vector<float>& RandomUtils::GetEvenSpreadWithInterval(float angleInterval, std::int32_t projectileCount) {
  result.clear();
  if (projectileCount == 1) {
    result.push_back(0);
    return result;
  }
  if (projectileCount == 0) {
    engine::Log::Info(kNoProjectiles);
    return result;
  }
  std::int32_t count = projectileCount;
  if (count % 2 == 1) {  // negative counts are not odd here: they give an empty list
    result.push_back(0);
    --count;
  }
  float v = angleInterval;
  for (std::int32_t i = 0; i < count; ++i) {
    result.push_back(v);
    // A positive value is mirrored, a negative one steps outward by one interval. With interval 10
    // and 5 projectiles the list becomes 0, 10, -10, 20, -20.
    v = v >= 0 ? -v : angleInterval - v;
  }
  return result;
}
