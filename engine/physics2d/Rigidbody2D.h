#pragma once
// A body of the 2D physics. Dynamic bodies are moved by the physics step and write their
// position (and, unless their rotation is frozen, their turn about z) back to the transform;
// kinematic and static bodies follow their transform. Colliders on this object and on children
// without a body of their own make up its shape.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Physics2DWorld;
struct Body2DRecord;

enum class BodyType2D : std::int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };

class Rigidbody2D : public Component {
 public:
  glm::vec2 Velocity() const;
  void SetVelocity(const glm::vec2& v);

  BodyType2D BodyType() const { return _bodyType; }
  void SetBodyType(BodyType2D type);
  float Mass() const { return _mass; }
  void SetMass(float mass);  // > 0
  float GravityScale() const { return _gravityScale; }
  void SetGravityScale(float scale);
  bool FreezeRotation() const { return _freezeRotation; }
  void SetFreezeRotation(bool freeze);

  // A change of momentum at once: the velocity changes by impulse / mass. Only dynamic bodies
  // take impulses.
  void AddImpulse(const glm::vec2& impulse);

  static void Describe(TypeBuilder<Rigidbody2D>& t) {
    t.Field("_bodyType", &Rigidbody2D::_bodyType)
        .Field("_mass", &Rigidbody2D::_mass)
        .Field("_gravityScale", &Rigidbody2D::_gravityScale)
        .Field("_freezeRotation", &Rigidbody2D::_freezeRotation);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class Physics2DWorld;
  BodyType2D _bodyType = BodyType2D::Dynamic;
  float _mass = 1;
  float _gravityScale = 1;
  bool _freezeRotation = false;
  // Kept here while the body is out of a world; the simulated body holds it otherwise.
  glm::vec2 _velocity{0};
  Physics2DWorld* _physics = nullptr;
  Body2DRecord* _record = nullptr;
};

}  // namespace engine
