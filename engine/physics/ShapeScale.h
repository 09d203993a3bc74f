#pragma once
// How a collider's shape is scaled in its object's own (rotated) axes, read from the world
// matrix. A rotated object under a parent scaled unevenly along other axes is sheared: no box,
// sphere or capsule in those axes matches it. Private to the physics module.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"

namespace engine {

struct ShapeScale {
  glm::vec3 scale{1};  // signed, along the object's own axes
  bool sheared = false;
};

inline ShapeScale ShapeScaleOf(const Transform& t) {
  bool even = true;
  for (const Transform* p = t.Parent(); p && even; p = p->Parent()) {
    const glm::vec3& s = p->LocalScale();
    even = s.x == s.y && s.y == s.z;
  }
  if (even) return {t.LossyScale(), false};  // scale and rotation commute: the product is exact
  // The world matrix in the object's rotated axes is diagonal unless sheared.
  const glm::mat3 d = glm::transpose(glm::mat3_cast(t.Rotation())) * glm::mat3(t.LocalToWorldMatrix());
  ShapeScale out;
  out.scale = {d[0][0], d[1][1], d[2][2]};
  const float size = std::max({std::abs(d[0][0]), std::abs(d[1][1]), std::abs(d[2][2]), 1e-12f});
  const float off = std::max(
      {std::abs(d[0][1]), std::abs(d[0][2]), std::abs(d[1][0]), std::abs(d[1][2]), std::abs(d[2][0]), std::abs(d[2][1])});
  out.sheared = off > 1e-4f * size;
  if (out.sheared)  // the nearest fit: each axis as long as the world matrix makes it
    for (int i = 0; i < 3; ++i) out.scale[i] = std::copysign(glm::length(glm::mat3(t.LocalToWorldMatrix())[i]), d[i][i]);
  return out;
}

}  // namespace engine
