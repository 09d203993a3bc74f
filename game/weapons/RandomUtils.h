#pragma once
// Spread arithmetic for shots. The list-producing operations refill one shared list and return
// it: copy the values before the next call if they are to be kept.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class AnimationCurve;
class Transform;
}  // namespace engine

enum class SpreadType : std::int32_t {
  ZY = 0,  // about the object's right axis: up and down
  XZ = 1,  // about the object's up axis: left and right
};

class RandomUtils {
 public:
  static constexpr const char* kNoProjectiles = "No projectiles";

  // The object's forward turned by a random angle within the bound (curve(u) x angle when a
  // curve is given, u uniform in [0, 1]) about the spread type's axis.
  static glm::vec3 GetRandom2DSpread(const engine::Transform& objectTransform, SpreadType spreadType, float angle,
                                     const engine::AnimationCurve* curve = nullptr);
  // Turned about the right axis (outer) and the up axis by two random angles.
  static glm::vec3 GetRandom3DSpread(const engine::Transform& objectTransform, float angle,
                                     const engine::AnimationCurve* curve = nullptr);
  // 0 first for odd counts, then random angles alternating between [0, angle] and [-angle, 0].
  static const std::vector<float>& GetEvenSpreadAroundZero(float angle, std::int32_t projectileCount);
  // 0 first for odd counts, then a, -a, 2a, -2a, ...
  static const std::vector<float>& GetEvenSpreadWithInterval(float angleInterval, std::int32_t projectileCount);

 private:
  static float Bound(float angle, const engine::AnimationCurve* curve);
  static std::vector<float> result;
};
