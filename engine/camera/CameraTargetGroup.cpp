/*
 * Reduces a list of weighted objects to one centre and one enclosing radius. Each query reads the
 * members' current positions, skipping those that are gone or weigh nothing; the three queries
 * must keep the same filter to agree.
 */
#include "engine/camera/CameraTargetGroup.h"

#include <algorithm>

namespace engine {

void CameraTargetGroup::AddMember(Transform& member, float weight, float radius) {
  const GameObject* g = &member.gameObject();
  // A repeated object keeps its first weight and radius.
  if (std::any_of(_members.begin(), _members.end(), [g](const Target& m) { return m.target.Get() == g; })) return;
  _members.push_back({Handle<GameObject>(member.gameObject()), weight, radius});
}

bool CameraTargetGroup::IsEmpty() const {
  return std::none_of(_members.begin(), _members.end(), [](const Target& m) { return m.target && m.weight > 0; });
}

glm::vec3 CameraTargetGroup::Position() const {
  glm::vec3 sum{0};
  float weights = 0;
  for (const Target& m : _members) {
    const GameObject* g = m.target.Get();
    if (!g || m.weight <= 0) continue;
    sum += g->transform().Position() * m.weight;
    weights += m.weight;
  }
  // Weights 1 and 3 at x = 0 and x = 4 give x = 3. The check also avoids dividing by zero.
  return weights > 0 ? sum / weights : transform().Position();
}

float CameraTargetGroup::Radius() const {
  if (IsEmpty()) return 0;
  const glm::vec3 centre = Position();
  float r = 0;
  for (const Target& m : _members) {
    const GameObject* g = m.target.Get();
    if (!g || m.weight <= 0) continue;
    // In that example, with radii of 1, the reaches are 3 + 1 and 1 + 1, so the result is 4. A
    // negative radius counts as 0.
    r = std::max(r, glm::length(g->transform().Position() - centre) + std::max(m.radius, 0.0f));
  }
  return r;
}

}  // namespace engine
