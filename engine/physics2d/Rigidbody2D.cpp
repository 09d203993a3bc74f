/*
 * Holds a 2D body's settings and passes changes on to the physics simulation while the body has a
 * record there. Enabling registers the body with the world's Physics2DWorld, if there is one.
 * Setters store the new value first and forward it if _record is set, so they also work without a
 * simulation.
 */
#include "engine/physics2d/Rigidbody2D.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics2d/Physics2DWorld.h"

namespace engine {

void Rigidbody2D::OnEnable() {
  // Data may carry a mass the setter would refuse: say so and simulate a sound one.
  if (!(_mass > 0)) {
    // The negated test above also catches NaN, since NaN > 0 is false.
    Log::Error("Rigidbody2D on '{}': _mass must be a positive number, got {}; using 1", gameObject().Name(), _mass);
    _mass = 1;
  }
  _physics = world().GetSystem<Physics2DWorld>();
  if (_physics) _physics->AddRigidbody(*this);
}

void Rigidbody2D::OnDisable() {
  if (_physics && _record) _physics->RemoveRigidbody(*this);
}

void Rigidbody2D::OnDestroy() {
  if (_physics && _record) _physics->RemoveRigidbody(*this);
  _physics = nullptr;
}

glm::vec2 Rigidbody2D::Velocity() const { return _record ? _physics->BodyVelocity(*this) : _velocity; }

void Rigidbody2D::SetVelocity(const glm::vec2& v) {
  _velocity = v;
  if (_record) _physics->SetBodyVelocity(*this, v);
}

void Rigidbody2D::SetBodyType(BodyType2D type) {
  _bodyType = type;
  if (_record) _physics->RigidbodyChanged(*this);
}

void Rigidbody2D::SetMass(float mass) {
  // Checked before the field is written, so a refused mass leaves the body as it was.
  if (!(mass > 0) || !std::isfinite(mass)) throw std::invalid_argument("Rigidbody2D mass must be positive");
  _mass = mass;
  if (_record) _physics->RigidbodyChanged(*this);
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!std::isfinite(scale)) throw std::invalid_argument("Rigidbody2D gravity scale must be a finite number");
  _gravityScale = scale;
  if (_record) _physics->RigidbodyChanged(*this);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  _freezeRotation = freeze;
  if (_record) _physics->RigidbodyChanged(*this);
}

void Rigidbody2D::AddImpulse(const glm::vec2& impulse) {
  if (_bodyType != BodyType2D::Dynamic) return;
  // With mass 2, an impulse of (4, 0) adds (2, 0) to the current velocity.
  SetVelocity(Velocity() + impulse / _mass);
}

}  // namespace engine
