#pragma once
// Rotation helpers. Euler angles are degrees, applied z, then x, then y:
// q = angleAxis(y, Y) * angleAxis(x, X) * angleAxis(z, Z).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

inline constexpr glm::vec3 kRight{1, 0, 0};
inline constexpr glm::vec3 kUp{0, 1, 0};
inline constexpr glm::vec3 kForward{0, 0, 1};

glm::quat QuatFromEuler(const glm::vec3& degrees);
// Degrees, each in [0, 360).
glm::vec3 EulerFromQuat(const glm::quat& q);
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
// +Z along `forward`, `up` as the up hint. A zero direction gives the identity.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
// Spherical interpolation with t clamped to [0, 1].
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
float Angle(const glm::quat& a, const glm::quat& b);

}  // namespace engine
