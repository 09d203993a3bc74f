/*
 * Converts between the local placement each object stores and its placement in the world, and
 * edits the links between parents and children. World values are not cached: reads work up the
 * parent chain on each call, so a moved parent shows in its children at once. World writes go the
 * other way, through the inverse of the parent, and end as local values. Changing the parent also
 * reaches into the world, which tells its systems and refreshes components if the object's active
 * state changed.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

glm::vec3 Transform::Position() const {
  return _parent ? glm::vec3(_parent->LocalToWorldMatrix() * glm::vec4(_localPosition, 1)) : _localPosition;
}

void Transform::SetPosition(const glm::vec3& p) {
  _localPosition = _parent ? glm::vec3(_parent->WorldToLocalMatrix() * glm::vec4(p, 1)) : p;
}

glm::quat Transform::Rotation() const { return _parent ? glm::normalize(_parent->Rotation() * _localRotation) : _localRotation; }

void Transform::SetRotation(const glm::quat& q) {
  // Undoes the parent's rotation first, so that parent times local gives q again.
  _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * q : q);
}

glm::vec3 Transform::LossyScale() const { return _parent ? _parent->LossyScale() * _localScale : _localScale; }

void Transform::LookAt(const glm::vec3& worldPoint, const glm::vec3& worldUp) {
  const glm::vec3 d = worldPoint - Position();
  // Too close to give a direction, so the rotation stays as it is.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(LookRotation(d, worldUp));
}

void Transform::Rotate(const glm::vec3& euler, bool selfSpace) {
  const glm::quat q = QuatFromEuler(euler);
  if (selfSpace)
    _localRotation = glm::normalize(_localRotation * q);
  else
    SetRotation(q * Rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, bool selfSpace) {
  const glm::quat q = AngleAxis(degrees, axis);
  if (selfSpace)
    _localRotation = glm::normalize(_localRotation * q);
  else
    SetRotation(q * Rotation());
}

void Transform::Translate(const glm::vec3& delta, bool selfSpace) {
  SetPosition(Position() + (selfSpace ? Rotation() * delta : delta));
}

glm::mat4 Transform::LocalMatrix() const {
  // A point is scaled, then rotated, then moved: with scale 2, no rotation and position (5,0,0),
  // (1,0,0) becomes (7,0,0).
  glm::mat4 m = glm::translate(glm::mat4(1), _localPosition);
  m *= glm::mat4_cast(_localRotation);
  return glm::scale(m, _localScale);
}

glm::mat4 Transform::LocalToWorldMatrix() const { return _parent ? _parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix(); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(LocalToWorldMatrix() * glm::vec4(p, 1)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return glm::vec3(WorldToLocalMatrix() * glm::vec4(p, 1)); }

void Transform::DetachFromParent() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == _parent) return;
  if (parent && !parent->_owner->IsAlive())
    throw std::invalid_argument("cannot parent '" + _owner->Name() + "' under '" + parent->_owner->Name() +
                                "': that object has been destroyed");
  // Starts at the new parent itself, so parenting to itself is refused too. Both checks come
  // before any change, so a throw leaves the hierarchy intact.
  for (Transform* p = parent; p; p = p->_parent)
    if (p == this) throw std::invalid_argument("cannot parent '" + _owner->Name() + "' under its own descendant");
  // Read while the old parent is still linked; after detaching, these would give other values.
  const bool wasActive = _owner->ActiveInHierarchy();
  const glm::vec3 pos = Position();
  const glm::quat rot = Rotation();
  const glm::vec3 scale = LossyScale();
  DetachFromParent();
  _parent = parent;
  if (parent) {
    parent->_children.push_back(this);
    if (!_owner->IsTemplate()) _owner->SetSceneId(parent->_owner->SceneId());
  }
  if (keepWorld) {
    SetPosition(pos);
    SetRotation(rot);
    const glm::vec3 ps = parent ? parent->LossyScale() : glm::vec3(1);
    // World scale 2 under a parent of scale 4 gives local 0.5; an axis where the parent's scale is
    // 0 gets 0 instead of a division by zero.
    _localScale = glm::vec3(ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0, ps.z != 0 ? scale.z / ps.z : 0);
  }
  World& world = _owner->world();
  for (std::size_t i = 0; i < world._systems.size(); ++i) world._systems[i]->OnHierarchyChanged(world, *this);
  if (wasActive != _owner->ActiveInHierarchy()) world.Refresh(*_owner);
}

std::size_t Transform::SiblingIndex() const {
  if (!_parent) return 0;
  auto& s = _parent->_children;
  return static_cast<std::size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(std::size_t index) {
  if (!_parent) return;
  auto& s = _parent->_children;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts places after removal and is clamped: of three siblings, moving one to 5
  // leaves two, so it goes in at 2, the end.
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // Starts at this transform, so it counts as a child of itself.
  for (const Transform* t = this; t; t = t->_parent)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->_parent) t = t->_parent;
  return *t;
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : _children)
    if (c->_owner->Name() == childName) return c;
  return nullptr;
}

}  // namespace engine
