/*
 * Registers 2D colliders with their world's physics system when enabled and withdraws them when
 * disabled or destroyed. Setters store the new value and go through ShapeChanged, which rebuilds
 * the simulated shape only while the collider has a record; otherwise the stored value is used
 * when it next joins.
 */
#include "engine/physics2d/Collider2D.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace engine {

void Collider2D::OnEnable() {
  _physics = world().GetSystem<Physics2DWorld>();
  if (_physics) _physics->AddCollider(*this);
}

void Collider2D::OnDisable() {
  if (_physics && _record) _physics->RemoveCollider(*this);
}

void Collider2D::OnDestroy() {
  if (_physics && _record) _physics->RemoveCollider(*this);
  _physics = nullptr;
}

void Collider2D::ShapeChanged() {
  if (_physics && _record) _physics->RebuildCollider(*this);
}

void Collider2D::SetIsTrigger(bool trigger) {
  // A rebuild destroys the fixture with its contacts, so touching pairs would begin contact again;
  // an unchanged flag avoids that.
  if (_isTrigger == trigger) return;
  _isTrigger = trigger;
  ShapeChanged();
}

void Collider2D::SetOffset(const glm::vec2& offset) {
  _offset = offset;
  ShapeChanged();
}

Rigidbody2D* Collider2D::AttachedRigidbody() const { return _physics ? _physics->BodyOf(*this) : nullptr; }

void BoxCollider2D::SetSize(const glm::vec2& size) {
  // Zero is accepted, while NaN fails the comparison and throws.
  if (!(size.x >= 0 && size.y >= 0)) throw std::invalid_argument("BoxCollider2D size must not be negative");
  _size = size;
  ShapeChanged();
}

void CircleCollider2D::SetRadius(float radius) {
  if (!(radius >= 0)) throw std::invalid_argument("CircleCollider2D radius must not be negative");
  _radius = radius;
  ShapeChanged();
}

void RegisterPhysics2DComponents() {
  auto& r = TypeRegistry::Instance();
  r.Register<BoxCollider2D>("BoxCollider2D");
  r.Register<CircleCollider2D>("CircleCollider2D");
  r.Register<Rigidbody2D>("Rigidbody2D");
}

}  // namespace engine
