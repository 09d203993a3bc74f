#include "app/LevelSight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace app {

namespace {

// The half extents of a primitive's mesh in its own space.
glm::vec3 HalfExtents(engine::PrimitiveType p) {
  switch (p) {
    case engine::PrimitiveType::Capsule:
    case engine::PrimitiveType::Cylinder:
      return {0.5f, 1.0f, 0.5f};
    case engine::PrimitiveType::Plane:
      return {5.0f, 0.0f, 5.0f};
    default:
      return {0.5f, 0.5f, 0.5f};
  }
}

// Under one of `skip`, or part of a laser (a beam and what hangs on it, such as its dot).
bool Under(const engine::GameObject& o, const std::vector<const engine::GameObject*>& skip) {
  for (const engine::Transform* t = &o.transform(); t; t = t->Parent()) {
    if (std::find(skip.begin(), skip.end(), &t->gameObject()) != skip.end()) return true;
    const auto* r = t->gameObject().GetComponent<engine::MeshRenderer>();
    if (r && r->Primitive() == engine::PrimitiveType::Beam) return true;
  }
  return false;
}

// Where the segment a + t (b - a), t in [0, 1], enters the shape's box, as t.
std::optional<float> Enters(const engine::MeshRenderer& r, glm::vec3 a, glm::vec3 b) {
  const glm::mat4 toLocal = r.transform().WorldToLocalMatrix();
  const glm::vec3 la = glm::vec3(toLocal * glm::vec4(a, 1)), lb = glm::vec3(toLocal * glm::vec4(b, 1));
  const glm::vec3 h = HalfExtents(r.Primitive()) + glm::vec3(1e-4f);
  const glm::vec3 d = lb - la;
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (la[i] < -h[i] || la[i] > h[i]) return std::nullopt;
      continue;
    }
    float n = (-h[i] - la[i]) / d[i], f = (h[i] - la[i]) / d[i];
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

}  // namespace

std::vector<const engine::MeshRenderer*> SceneryShapes(const engine::GameObject& root,
                                                       const std::vector<const engine::GameObject*>& skip, bool all) {
  std::vector<const engine::MeshRenderer*> out;
  for (const engine::MeshRenderer* r : root.GetComponentsInChildren<engine::MeshRenderer>(all)) {
    const engine::PrimitiveType p = r->Primitive();
    if (p == engine::PrimitiveType::None || p == engine::PrimitiveType::Beam) continue;
    if (!Under(r->gameObject(), skip)) out.push_back(r);
  }
  return out;
}

std::optional<SightHit> FirstInTheWay(const std::vector<const engine::MeshRenderer*>& shapes, glm::vec3 from, glm::vec3 to) {
  std::optional<SightHit> best;
  const float length = glm::length(to - from);
  for (const engine::MeshRenderer* r : shapes) {
    const std::optional<float> t = Enters(*r, from, to);
    if (t && (!best || *t * length < best->distance)) best = SightHit{r, *t * length};
  }
  return best;
}

std::optional<float> GroundUnder(const std::vector<const engine::MeshRenderer*>& shapes, glm::vec3 at, float reach) {
  constexpr float kAbove = 0.1f;  // feet may sink a little into what they stand on
  const glm::vec3 from = at + glm::vec3(0, kAbove, 0), to = at - glm::vec3(0, reach, 0);
  std::optional<float> top;
  for (const engine::MeshRenderer* r : shapes)
    if (const std::optional<float> t = Enters(*r, from, to); t && *t > 0) {  // not buried in it
      const float y = from.y - *t * (from.y - to.y);
      if (!top || y > *top) top = y;
    }
  return top;
}

std::vector<glm::vec3> DrawnCorners(const engine::GameObject& who) {
  std::vector<glm::vec3> out;
  for (const engine::MeshRenderer* r : SceneryShapes(who, {})) {
    const glm::mat4 m = r->transform().LocalToWorldMatrix();
    const glm::vec3 h = HalfExtents(r->Primitive());
    for (int i = 0; i < 8; ++i)
      out.emplace_back(m * glm::vec4((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z, 1));
  }
  return out;
}

float FeetOf(const engine::GameObject& who) {
  // What it stands with is its body's collider where it has one, else what is drawn of it.
  float feet = std::numeric_limits<float>::max();
  for (const engine::Collider* c : who.GetComponentsInChildren<engine::Collider>(true))
    if (!c->IsTrigger()) feet = std::min(feet, c->GetBounds().Min().y);
  if (feet == std::numeric_limits<float>::max())
    for (const glm::vec3& corner : DrawnCorners(who)) feet = std::min(feet, corner.y);
  return feet == std::numeric_limits<float>::max() ? who.transform().Position().y : feet;
}

}  // namespace app
