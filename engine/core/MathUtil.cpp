/*
 * Converts between quaternions and Euler angles in degrees, and builds, blends and compares
 * rotations. QuatFromEuler sets the order of the three turns. EulerFromQuat takes that same
 * product apart, so the two must change together.
 */
#include "engine/core/MathUtil.h"

#include <algorithm>
#include <cmath>

#include <glm/gtx/quaternion.hpp>

namespace engine {

glm::quat AngleAxis(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

glm::quat QuatFromEuler(const glm::vec3& d) { return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward); }

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-9 plus 360 rounds to exactly 360, which becomes 0 here.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float r12 = m[2][1];
  const float sx = std::clamp(-r12, -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x at about 90 or -90 degrees, y and z turn about the same axis, so y takes the whole
    // turn.
    z = 0;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 u = up;
  // An up that is zero or parallel to forward fixes no roll; looking straight up (f.y = 1) uses
  // -kForward instead.
  if (glm::length(glm::cross(u, f)) < 1e-6f) u = std::abs(f.y) < 0.9f ? kUp : kForward * -glm::sign(f.y);
  return glm::quatLookAtLH(f, u);
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

float Angle(const glm::quat& a, const glm::quat& b) {
  // q and -q are one rotation, hence abs; min stops a dot rounded above 1 from making acos return
  // NaN.
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace engine
