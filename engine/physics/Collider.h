#pragma once
// Colliders: a box, a sphere or a capsule on a game object. A collider belongs to the body of the
// nearest Rigidbody on its object or its ancestors (colliders of one body form one compound);
// without one it is static. Moving it to another parent moves it to that parent's body at once.
// Trigger colliders report overlaps instead of colliding.
//
// A shape takes its object's world scale along the object's own axes. A collider turned under a
// parent scaled unevenly along other axes would need a sheared shape: it stays out of the
// physics (with an error in the log) until its placement or the parent's scale no longer shears it.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderRecord;

// An axis-aligned box in world space.
struct Bounds {
  glm::vec3 center{0};
  glm::vec3 extents{0};  // half the size
  glm::vec3 Size() const { return extents * 2.0f; }
  glm::vec3 Min() const { return center - extents; }
  glm::vec3 Max() const { return center + extents; }
};

class Collider : public Component {
 public:
  enum class Shape : std::int32_t { Box = 0, Sphere = 1, Capsule = 2 };
  virtual Shape ShapeType() const = 0;

  bool IsTrigger() const { return _isTrigger; }
  void SetIsTrigger(bool trigger);
  // Offset of the shape in the object's own space.
  const glm::vec3& Center() const { return _center; }
  void SetCenter(const glm::vec3& center);

  // The world-space box around the shape, from the object's current placement.
  Bounds GetBounds() const;
  // The body this collider is part of or rides on; null for a static collider or one not in a world.
  Rigidbody* AttachedRigidbody() const;
  // In a physics world: enabled, on an active object, and its world has a PhysicsWorld.
  bool IsInPhysicsWorld() const { return _record != nullptr; }

  static void Describe(TypeBuilder<Collider>& t) {
    t.Field("_isTrigger", &Collider::_isTrigger).Field("_center", &Collider::_center);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // The shape changed: rebuild it if it is in a world.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  bool _isTrigger = false;
  glm::vec3 _center{0};
  PhysicsWorld* _physics = nullptr;
  ColliderRecord* _record = nullptr;
};

class BoxCollider : public Collider {
 public:
  Shape ShapeType() const override { return Shape::Box; }
  const glm::vec3& Size() const { return _size; }
  void SetSize(const glm::vec3& size);

  static void Describe(TypeBuilder<BoxCollider>& t) { t.Base<Collider>().Field("_size", &BoxCollider::_size); }

 private:
  glm::vec3 _size{1, 1, 1};
};

class SphereCollider : public Collider {
 public:
  Shape ShapeType() const override { return Shape::Sphere; }
  float Radius() const { return _radius; }
  void SetRadius(float radius);

  static void Describe(TypeBuilder<SphereCollider>& t) { t.Base<Collider>().Field("_radius", &SphereCollider::_radius); }

 private:
  float _radius = 0.5f;
};

// A capsule along one axis of its object (0 = X, 1 = Y, 2 = Z); height includes both caps.
class CapsuleCollider : public Collider {
 public:
  Shape ShapeType() const override { return Shape::Capsule; }
  float Radius() const { return _radius; }
  void SetRadius(float radius);
  float Height() const { return _height; }
  void SetHeight(float height);
  std::int32_t Direction() const { return _direction; }
  void SetDirection(std::int32_t axis);

  static void Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("_radius", &CapsuleCollider::_radius)
        .Field("_height", &CapsuleCollider::_height)
        .Field("_direction", &CapsuleCollider::_direction);
  }

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
  std::int32_t _direction = 1;
};

// Registers the physics components for copying and loading.
void RegisterPhysicsComponents();
// The components and the configuration asset types (PhysicsLayersConfig), for the app and the tools.
void RegisterPhysicsTypes();

}  // namespace engine
