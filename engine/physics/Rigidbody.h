#pragma once
// A simulated body. Dynamic bodies are moved by the physics step and write their placement back
// to the transform; kinematic bodies follow their transform. Colliders on this object and on
// children without a body of their own make up its shape.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class PhysicsWorld;
struct BodyRecord;

// Axes held still, in world axes. Combine with |.
enum class RigidbodyConstraints : std::int32_t {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(flag)) == static_cast<std::int32_t>(flag);
}

class Rigidbody : public Component {
 public:
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;  // radians per second
  void SetAngularVelocity(const glm::vec3& w);

  bool UseGravity() const { return _useGravity; }
  void SetUseGravity(bool on);
  bool IsKinematic() const { return _isKinematic; }
  void SetIsKinematic(bool kinematic);
  RigidbodyConstraints Constraints() const { return _constraints; }
  void SetConstraints(RigidbodyConstraints c);
  float Mass() const { return _mass; }
  void SetMass(float mass);  // > 0
  float Drag() const { return _drag; }
  void SetDrag(float drag);  // linear damping in [0, 1)

  // A change of velocity at once (mass-independent when asVelocityChange).
  void AddImpulse(const glm::vec3& impulse, bool asVelocityChange = false);

  static void Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("_mass", &Rigidbody::_mass)
        .Field("_drag", &Rigidbody::_drag)
        .Field("_angularDrag", &Rigidbody::_angularDrag)
        .Field("_useGravity", &Rigidbody::_useGravity)
        .Field("_isKinematic", &Rigidbody::_isKinematic)
        .Field("_constraints", &Rigidbody::_constraints);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  float _mass = 1;
  float _drag = 0;
  float _angularDrag = 0.05f;
  bool _useGravity = true;
  bool _isKinematic = false;
  RigidbodyConstraints _constraints = RigidbodyConstraints::None;
  // Kept here while the body is out of a world; the simulated body holds them otherwise.
  glm::vec3 _velocity{0};
  glm::vec3 _angularVelocity{0};
  PhysicsWorld* _physics = nullptr;
  BodyRecord* _record = nullptr;
};

}  // namespace engine
