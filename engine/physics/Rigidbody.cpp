/*
 * Keeps a 3D body's settings in the component and passes changes on to the physics world while the
 * body is simulated, which a non-null _record marks. Velocities are read from the simulated body
 * when there is a record and from the stored fields otherwise. The setters that check their input
 * do so before storing it, so a throw leaves the old value in force.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void Rigidbody::OnEnable() {
  _physics = world().GetSystem<PhysicsWorld>();
  if (_physics) _physics->AddRigidbody(*this);
}

void Rigidbody::OnDisable() {
  if (_physics && _record) _physics->RemoveRigidbody(*this);
}

void Rigidbody::OnDestroy() {
  if (_physics && _record) _physics->RemoveRigidbody(*this);
  _physics = nullptr;
}

glm::vec3 Rigidbody::Velocity() const { return _record ? _physics->BodyVelocity(*this, false) : _velocity; }

void Rigidbody::SetVelocity(const glm::vec3& v) {
  _velocity = v;
  if (_record) _physics->SetBodyVelocity(*this, v, false);
}

glm::vec3 Rigidbody::AngularVelocity() const { return _record ? _physics->BodyVelocity(*this, true) : _angularVelocity; }

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
  _angularVelocity = w;
  if (_record) _physics->SetBodyVelocity(*this, w, true);
}

void Rigidbody::SetUseGravity(bool on) {
  _useGravity = on;
  if (_record) _physics->RigidbodyPropertiesChanged(*this);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (_isKinematic == kinematic) return;
  // Must run before the mode changes: the stored velocity is out of date while the simulated body
  // holds the real one.
  if (_record) _velocity = Velocity();
  _isKinematic = kinematic;
  if (_record) _physics->RigidbodyModeChanged(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  _constraints = c;
  if (_record) _physics->RigidbodyPropertiesChanged(*this);
}

void Rigidbody::SetMass(float mass) {
  if (!(mass > 0) || !std::isfinite(mass)) throw std::invalid_argument("Rigidbody mass must be positive");
  _mass = mass;
  if (_record) _physics->RigidbodyModeChanged(*this);
}

void Rigidbody::SetDrag(float drag) {
  // Negating the whole range also rejects NaN, which fails both comparisons.
  if (!(drag >= 0 && drag < 1)) throw std::invalid_argument("Rigidbody drag must be in [0, 1)");
  _drag = drag;
  if (_record) _physics->RigidbodyPropertiesChanged(*this);
}

void Rigidbody::AddImpulse(const glm::vec3& impulse, bool asVelocityChange) {
  if (_isKinematic) return;
  // With mass 2, an impulse of 4 along x adds 2 to the velocity; as a velocity change it adds 4.
  SetVelocity(Velocity() + (asVelocityChange ? impulse : impulse / _mass));
}

}  // namespace engine
