#pragma once
// The contact and trigger bookkeeping of the physics step. During a step it collects the
// touching pairs (from the library's manifolds and from our own sweeps) and the overlapping
// trigger pairs; after it, it compares them with the previous step's and makes the calls:
// OnCollisionEnter for pairs that start touching, OnTriggerEnter, OnTriggerStay and
// OnTriggerExit. Internal to engine/physics.

#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Contact.h"
#include "engine/core/Object.h"

class btCollisionDispatcher;

namespace engine {

class Collider;
class Component;
class Rigidbody;
struct BodyRecord;
struct ColliderRecord;

class ContactBook {
 public:
  // --- During the step ------------------------------------------------------------------
  // Starts this step's contacts over with the library's manifolds; marks each touching body
  // with the step's index.
  void Gather(btCollisionDispatcher& dispatcher, long stepIndex);
  // A point where two bodies overlap; the normal points from b toward a.
  void AddPoint(BodyRecord* a, BodyRecord* b, ColliderRecord* ca, ColliderRecord* cb, const glm::vec3& point,
                const glm::vec3& normalBtoA, float separation);
  void AddTrigger(ColliderRecord* a, ColliderRecord* b);

  // A record about to be deleted or taken out: every pair it is part of is forgotten.
  void Forget(const BodyRecord* body);
  void Forget(const ColliderRecord* collider);

  // --- After the step -------------------------------------------------------------------
  // Makes this step's calls; true when any call ran (which may have passed things to Destroy).
  bool Report();

 private:
  // A pair that touched keeps touching while it stays this close, so that a body resting on
  // another (its solver pushing it a hair apart and back) enters once.
  static constexpr float kKeepTouching = 0.02f;

  enum class ContactKind : std::uint8_t { CollisionEnter, TriggerEnter, TriggerStay, TriggerExit };

  // In the creation order of the colliders; their serials are kept here, so sorting and
  // searching the pairs reads no record.
  struct TriggerPair {
    ColliderRecord* a;
    ColliderRecord* b;
    std::uint64_t serialA, serialB;
    bool operator<(const TriggerPair& o) const { return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB; }
    bool operator==(const TriggerPair& o) const { return a == o.a && b == o.b; }
  };
  using BodyPair = std::pair<BodyRecord*, BodyRecord*>;  // the earlier made first
  struct Point {
    ColliderRecord* ca;
    ColliderRecord* cb;
    glm::vec3 point;
    glm::vec3 normal;  // from b toward a
    float separation;
  };
  struct Touch {
    BodyRecord* a;
    BodyRecord* b;
    std::vector<Point> points;
  };

  // A call of this step, held by handles: calls may free anything they like, and every call
  // checks again that both sides are still there.
  struct PendingCall {
    ContactKind kind = ContactKind::CollisionEnter;
    Handle<Collider> a, b;
    Handle<Rigidbody> bodyA, bodyB;  // null for a static side
    glm::vec3 relative{0};           // a's velocity minus b's, at the start of the step
    struct Point {
      glm::vec3 point, normal;  // normal from b toward a
      Handle<Collider> ca, cb;
      float separation;
    };
    std::vector<Point> points;
  };

  Touch& TouchFor(BodyRecord* a, BodyRecord* b);
  PendingCall& NewEvent(ContactKind kind, ColliderRecord* a, ColliderRecord* b);
  void CollisionEvents();
  void TriggerEvents();
  bool Deliver(const PendingCall& e);
  // Calls fn on every live component of the collider's object and of its body's object, as
  // long as still() holds.
  template <class Still, class F>
  bool CallComponents(const Handle<Collider>& self, Still&& still, F&& fn);
  bool BuildCollision(const PendingCall& e, bool forA);

  // The previous step's pairs, sorted.
  std::vector<TriggerPair> _triggerPairs;
  std::vector<BodyPair> _touching;
  // This step's, reused from step to step (the first _touchCount of _touches are live).
  std::vector<Touch> _touches;
  std::size_t _touchCount = 0;
  std::vector<TriggerPair> _currentTriggers;
  std::vector<BodyPair> _nearPairs;
  std::vector<BodyPair> _nowTouching;
  // The calls of this step and what making them needs, reused too.
  std::vector<PendingCall> _events;
  std::size_t _eventCount = 0;
  std::vector<Handle<Component>> _targets;
  Collision _collision;
};

}  // namespace engine
