/*
 * Ties colliders to the physics world and computes their world-space bounds. Enabling a collider
 * looks up the PhysicsWorld and adds the collider to it; disabling or destroying takes it out
 * again. Setters store the new value and go through ShapeChanged, which asks for a rebuild only
 * while the collider has a record, so one outside the physics just keeps the value.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeScale.h"

namespace engine {

void Collider::OnEnable() {
  _physics = world().GetSystem<PhysicsWorld>();
  if (_physics) _physics->AddCollider(*this);
}

void Collider::OnDisable() {
  if (_physics && _record) _physics->RemoveCollider(*this);
}

// The record is tested because OnDisable may have removed the collider already; clearing _physics
// turns later ShapeChanged calls into no-ops.
void Collider::OnDestroy() {
  if (_physics && _record) _physics->RemoveCollider(*this);
  _physics = nullptr;
}

void Collider::ShapeChanged() {
  if (_physics && _record) _physics->RebuildCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
  _center = center;
  ShapeChanged();
}

Bounds Collider::GetBounds() const {
  const Transform& t = transform();
  const ShapeScale placed = ShapeScaleOf(t);
  const glm::vec3 scale = glm::abs(placed.scale);
  const glm::mat3 axes = glm::mat3_cast(t.Rotation());
  const glm::mat3 absAxes(glm::abs(axes[0]), glm::abs(axes[1]), glm::abs(axes[2]));
  Bounds b;
  b.center = t.TransformPoint(_center);
  switch (ShapeType()) {
    case Shape::Box: {
      // Exact from the world matrix, sheared or not.
      const glm::mat3 m(t.LocalToWorldMatrix());
      // Each world half-extent sums the absolute reach of the three half-edges: a box of size 2
      // turned 45 degrees about Z reaches 0.707 + 0.707 = 1.414 along X.
      const glm::mat3 absM(glm::abs(m[0]), glm::abs(m[1]), glm::abs(m[2]));
      b.extents = absM * (static_cast<const BoxCollider*>(this)->Size() * 0.5f);
      break;
    }
    case Shape::Sphere:
      b.extents = glm::vec3(static_cast<const SphereCollider*>(this)->Radius() * std::max({scale.x, scale.y, scale.z}));
      break;
    case Shape::Capsule: {
      auto* c = static_cast<const CapsuleCollider*>(this);
      // _direction is also a described field, so it can hold a value SetDirection did not check.
      const int axis = std::clamp(c->Direction(), 0, 2);
      float side = 0;
      for (int i = 0; i < 3; ++i)
        if (i != axis) side = std::max(side, scale[i]);
      const float radius = c->Radius() * side;
      // Radius 0.5 and height 2 along Y under scale (1, 3, 1) give radius 0.5 and half 3 - 0.5 =
      // 2.5, so the unrotated extents are (0.5, 3, 0.5). A height shorter than both caps gives
      // half 0, a sphere.
      const float half = std::max(c->Height() * scale[axis] * 0.5f - radius, 0.0f);
      b.extents = absAxes[axis] * half + glm::vec3(radius);
      break;
    }
  }
  return b;
}

void BoxCollider::SetSize(const glm::vec3& size) {
  if (size.x < 0 || size.y < 0 || size.z < 0) throw std::invalid_argument("BoxCollider size must not be negative");
  _size = size;
  ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
  // Written as a negated >= so that NaN is refused too; throwing before the assignment keeps the
  // old radius.
  if (!(radius >= 0)) throw std::invalid_argument("SphereCollider radius must not be negative");
  _radius = radius;
  ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
  if (!(radius >= 0)) throw std::invalid_argument("CapsuleCollider radius must not be negative");
  _radius = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  if (!(height >= 0)) throw std::invalid_argument("CapsuleCollider height must not be negative");
  _height = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(std::int32_t axis) {
  if (axis < 0 || axis > 2) throw std::out_of_range("CapsuleCollider direction must be 0, 1 or 2");
  _direction = axis;
  ShapeChanged();
}

void RegisterPhysicsComponents() {
  auto& r = TypeRegistry::Instance();
  r.Register<BoxCollider>("BoxCollider");
  r.Register<SphereCollider>("SphereCollider");
  r.Register<CapsuleCollider>("CapsuleCollider");
  r.Register<Rigidbody>("Rigidbody");
}

void RegisterPhysicsTypes() {
  RegisterPhysicsComponents();
  TypeRegistry::Instance().Register<PhysicsLayersConfig>("PhysicsLayersConfig");
}

}  // namespace engine
