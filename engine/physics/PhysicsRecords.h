#pragma once
// The physics' own records of colliders and bodies, and the small helpers the step, the
// contact book and raycasts share. Internal to engine/physics: Bullet's types appear here.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

enum class BodyKind { Static, Kinematic, Dynamic };

struct BodyRecord;

struct ColliderRecord {
  Collider* collider = nullptr;
  BodyRecord* body = nullptr;  // null while parked (its object is being destroyed)
  int child = -1;              // index in the body's compound
  std::unique_ptr<btCollisionShape> shape;
  std::int32_t layer = 0;
  glm::vec3 scale{1};    // of the shape, in the object's own axes
  bool sheared = false;  // left out of its body's shape while its placement shears it
  bool onOwner = true;   // on the body's own object
  glm::vec3 relPos{0};   // placement relative to the body's object, for colliders on children
  glm::quat relRot{1, 0, 0, 0};
  const PhysicsLayers* layers = nullptr;
  bool needsShape = false;
  std::size_t index = 0;     // in Impl::colliders
  std::uint64_t serial = 0;  // creation order: what orders pairs and calls, never the address
};

// One transform's own placement on the way from a static body's object up to its root: all
// its world placement, scale and shear are made of.
struct LocalPlacement {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  bool operator==(const LocalPlacement&) const = default;
};

struct BodyRecord {
  BodyKind kind = BodyKind::Static;
  Rigidbody* rb = nullptr;  // the body component; for a trigger, the body it rides on
  GameObject* owner = nullptr;
  bool trigger = false;
  bool parked = false;  // out of the simulation: its object is being destroyed
  std::vector<ColliderRecord*> colliders;
  std::vector<ColliderRecord*> shapeRecs;  // in compound child order
  std::vector<BodyRecord*> riders;         // trigger bodies riding on this rigid body
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::unique_ptr<btCollisionObject> object;
  btRigidBody* rigid = nullptr;
  bool inWorld = false;
  glm::vec3 pos{0};
  glm::quat rot{1, 0, 0, 0};
  btTransform offset = btTransform::getIdentity();  // shape placement in the object's frame (single shapes)
  std::uint32_t group = 0, mask = 0;
  bool sweep = false;     // small sphere: swept against the world by our own test
  bool detached = false;  // flying free, moved by us outside the library's world
  float sweepRadius = 0;
  long lastContactStep = -1;
  btVector3 stepStart{0, 0, 0};
  glm::vec3 velocityBefore{0};  // at the start of the step, for contacts' relative velocity
  // A static body is synced from its transforms only when one of these changed since.
  std::vector<LocalPlacement> placedFrom;
  std::int32_t placedLayer = 0;
  bool placed = false;
  std::size_t index = 0;     // in Impl::bodies
  std::uint64_t serial = 0;  // creation order: what orders pairs and calls, never the address
};

// Pairs and rebuilds go in creation order. Ordered by address, the order of contact calls would
// change with where the allocator put the records: from run to run and from one CPU to another.
template <class R>
inline bool Earlier(const R* x, const R* y) {
  return x->serial < y->serial;
}

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline BodyRecord* BodyOf(const btCollisionObject* o) { return o ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr; }

inline bool WantPair(const BodyRecord& a, const BodyRecord& b) {
  if (a.rb && a.rb == b.rb) return false;  // parts of one body never meet
  if (a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic) return true;
  return (a.trigger || b.trigger) && (a.kind != BodyKind::Static || b.kind != BodyKind::Static);
}

// The collider of a body's shape at a compound child index (a single shape's for any index).
inline ColliderRecord* ColliderAt(const BodyRecord& b, int index) {
  if (b.shapeRecs.empty()) return nullptr;
  if (b.compound) return index >= 0 && static_cast<std::size_t>(index) < b.shapeRecs.size() ? b.shapeRecs[index] : nullptr;
  return b.shapeRecs[0];
}

inline bool Doomed(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->Parent())
    if (t->gameObject().IsBeingDestroyed()) return true;
  return false;
}

// Destroy(component) hides a component from lookups at once, though its OnDestroy waits for
// the end of the frame: a component still found on its object has not been destroyed.
template <class T>
inline bool Listed(const T& c) {
  const GameObject& g = c.gameObject();
  // Most often it is the first component of its kind, or of all: no scan, no allocation.
  if (static_cast<const Component*>(g.template GetComponent<Component>()) == &c || g.template GetComponent<T>() == &c) return true;
  for (const T* x : g.template GetComponents<T>())
    if (x == &c) return true;
  return false;
}

// Passed to Destroy, itself or its object (or an ancestor): out of physics and contact calls.
template <class T>
inline bool Withdrawn(const T& c) {
  return Doomed(c.gameObject()) || !Listed(c);
}

}  // namespace engine
