/*
 * Cancels the parent's world scale so the object keeps one size.
 */
#include "game/weapons/LaserDot.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void LaserDot::OnAfterFrame() {
  engine::Transform& t = transform();
  const engine::Transform* parent = t.Parent();
  if (!parent) return;
  const glm::vec3 s = parent->LossyScale();
  // A near-zero axis gives 0 instead of a huge factor; 4 gives 0.25.
  const auto inverse = [](float v) { return std::abs(v) > 1e-6f ? 1.0f / v : 0.0f; };
  t.SetLocalScale(glm::vec3(size * inverse(s.x), size * inverse(s.y), size * inverse(s.z)));
}
