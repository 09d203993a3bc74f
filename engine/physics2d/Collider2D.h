#pragma once
// 2D colliders: a box or a circle in the x-y plane of a game object. A collider belongs to the
// body of the nearest Rigidbody2D on its object or its ancestors (colliders of one body move
// with it); without one it is static and stands where its object stands. Trigger colliders
// (sensors) report that something entered them instead of colliding.
//
// A shape takes its object's world scale in x and y, so a unit box on an object scaled
// (4, 30, 1) is 4 wide and 30 high; a circle takes the larger of the two. A change of scale
// or of placement relative to the body is picked up at the next physics step.
//
// Begin-contact calls go to every live component of the collider's object, and of its body's
// object, that is a ContactListener2D.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Physics2DWorld;
class Rigidbody2D;
struct Collider2DRecord;
class Collider2D;

struct ContactPoint2D {
  glm::vec2 point{0};
  glm::vec2 normal{0};  // from the other side toward the receiving side
};

struct Collision2D {
  GameObject* gameObject = nullptr;     // the other object
  Collider2D* collider = nullptr;       // the other collider
  Collider2D* otherCollider = nullptr;  // the receiving side's own collider
  Rigidbody2D* rigidbody = nullptr;     // the other body, if any
  glm::vec2 relativeVelocity{0};        // the receiver's velocity minus the other's
  std::vector<ContactPoint2D> contacts;
};

// Implemented by components that want to hear of contacts on their object or body. The
// references are valid for the call only.
class ContactListener2D {
 public:
  virtual ~ContactListener2D() = default;
  // Something started to overlap a trigger collider of this object, or this object's
  // collider started to overlap a trigger.
  virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
  // Two solid colliders started to touch.
  virtual void OnCollisionEnter2D(const Collision2D& collision) { (void)collision; }
};

class Collider2D : public Component {
 public:
  enum class Shape : std::int32_t { Box = 0, Circle = 1 };
  virtual Shape ShapeType() const = 0;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  // Offset of the shape in the object's own space (scaled with the object).
  const glm::vec2& Offset() const { return _offset; }
  void SetOffset(const glm::vec2& offset);

  // The body this collider moves with; null for a static collider or one out of a world.
  Rigidbody2D* AttachedRigidbody() const;
  // In a 2D physics world: enabled, on an active object, and its world has a Physics2DWorld.
  bool IsInPhysicsWorld() const { return _record != nullptr; }

  static void Describe(TypeBuilder<Collider2D>& t) {
    t.Field("_isTrigger", &Collider2D::_isTrigger).Field("_offset", &Collider2D::_offset);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ShapeChanged();

 private:
  friend class Physics2DWorld;
  bool _isTrigger = false;
  glm::vec2 _offset{0};
  Physics2DWorld* _physics = nullptr;
  Collider2DRecord* _record = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Shape ShapeType() const override { return Shape::Box; }
  const glm::vec2& Size() const { return _size; }
  void SetSize(const glm::vec2& size);

  static void Describe(TypeBuilder<BoxCollider2D>& t) { t.Base<Collider2D>().Field("_size", &BoxCollider2D::_size); }

 private:
  glm::vec2 _size{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  Shape ShapeType() const override { return Shape::Circle; }
  float Radius() const { return _radius; }
  void SetRadius(float radius);

  static void Describe(TypeBuilder<CircleCollider2D>& t) { t.Base<Collider2D>().Field("_radius", &CircleCollider2D::_radius); }

 private:
  float _radius = 0.5f;
};

// Registers the 2D bodies and colliders for copying and loading.
void RegisterPhysics2DComponents();

}  // namespace engine
