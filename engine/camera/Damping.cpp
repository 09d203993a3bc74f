#include "engine/camera/Damping.h"

#include <cmath>

namespace engine {

namespace {
// ln(100): 1 % is left after one damping time.
constexpr float kLogResidual = 4.6051702f;
}  // namespace

float DampTowards(float current, float previousTarget, float target, float damping, float dt) {
  if (damping <= 0) return target;
  const float lag = current - previousTarget;
  // No time passed: the follower keeps its distance to the target.
  if (dt <= 0) return target + lag;
  const float k = kLogResidual / damping;
  const float velocity = (target - previousTarget) / dt;
  // Solution of x' = k (target(t) - x) for a target moving at a steady velocity.
  const float lagEnd = (lag + velocity / k) * std::exp(-k * dt) - velocity / k;
  return target + lagEnd;
}

float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d < -180.0f) d += 360.0f;
  if (d >= 180.0f) d -= 360.0f;
  return d;
}

float DampAngleTowards(float current, float previousTarget, float target, float damping, float dt) {
  // Unwrapped around the previous target, so a turn through 180 degrees stays continuous.
  const float from = previousTarget + DeltaAngle(previousTarget, current);
  const float to = previousTarget + DeltaAngle(previousTarget, target);
  return DampTowards(from, previousTarget, to, damping, dt);
}

}  // namespace engine
