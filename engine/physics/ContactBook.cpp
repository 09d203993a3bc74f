/*
 * Turns a physics step's contact manifolds into collision and trigger callbacks on components.
 * Gather reads the manifolds into touches, near pairs and trigger pairs; Report compares those
 * with the pairs kept from the previous report, writes the resulting calls into a list, and then
 * delivers them to both sides. Records are held as plain pointers between steps, so Forget drops a
 * record's pairs, while pending calls use handles because a callback may destroy what they name.
 * Each Report needs its own Gather: with nothing gathered, all remembered trigger pairs would be
 * reported as ended.
 */
#include "engine/physics/ContactBook.h"

#include <algorithm>

#include "engine/physics/PhysicsRecords.h"

namespace engine {

namespace {

bool InPhysics(const Handle<Collider>& h) {
  Collider* c = h.Get();
  return c && c->IsInPhysicsWorld();
}

// A handle that was set and whose target has been freed since.
template <class T>
bool Freed(const Handle<T>& h) {
  return h.Raw() != nullptr && h.IsNull();
}

}  // namespace

// --- During the step ------------------------------------------------------------------

void ContactBook::Gather(btCollisionDispatcher& dispatcher, long stepIndex) {
  _touchCount = 0;
  _nearPairs.clear();
  _currentTriggers.clear();
  const int n = dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
    const int np = mf->getNumContacts();
    if (np == 0) continue;
    BodyRecord* a = BodyOf(mf->getBody0());
    BodyRecord* b = BodyOf(mf->getBody1());
    if (!a || !b || !WantPair(*a, *b)) continue;
    a->lastContactStep = b->lastContactStep = stepIndex;
    const bool trigger = a->trigger || b->trigger;
    bool near = false;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& pt = mf->getContactPoint(k);
      // Continuous detection adds predictive points ahead of contact: only real overlaps count.
      if (pt.getDistance() >= 0) {
        near = near || pt.getDistance() < kKeepTouching;
        continue;
      }
      ColliderRecord* ca = ColliderAt(*a, pt.m_index0);
      ColliderRecord* cb = ColliderAt(*b, pt.m_index1);
      if (!ca || !cb) continue;
      if (trigger) {
        AddTrigger(ca, cb);
      } else {
        const glm::vec3 p = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f;
        AddPoint(a, b, ca, cb, p, ToGlm(pt.m_normalWorldOnB), pt.getDistance());
      }
    }
    // Uses the same body order as AddPoint, or the lookup in _touching would miss the pair.
    if (near && !trigger) _nearPairs.push_back(Earlier(a, b) ? std::make_pair(a, b) : std::make_pair(b, a));
  }
}

// Expects a and b in the order set by Earlier, since the search does not try them swapped. Slots
// past _touchCount are left from earlier use and taken again, which is why the points are cleared.
ContactBook::Touch& ContactBook::TouchFor(BodyRecord* a, BodyRecord* b) {
  for (std::size_t i = 0; i < _touchCount; ++i)
    if (_touches[i].a == a && _touches[i].b == b) return _touches[i];
  if (_touchCount == _touches.size()) _touches.emplace_back();
  Touch& c = _touches[_touchCount++];
  c.a = a;
  c.b = b;
  c.points.clear();
  return c;
}

// Stores a pair in one order whichever way Bullet lists it, so several manifolds of the same two
// bodies share one Touch. The normal is flipped along with the swap and so still points from b
// towards a.
void ContactBook::AddPoint(BodyRecord* a, BodyRecord* b, ColliderRecord* ca, ColliderRecord* cb, const glm::vec3& p,
                           const glm::vec3& normalBtoA, float separation) {
  if (Earlier(b, a)) {
    std::swap(a, b);
    std::swap(ca, cb);
    TouchFor(a, b).points.push_back({ca, cb, p, -normalBtoA, separation});
  } else {
    TouchFor(a, b).points.push_back({ca, cb, p, normalBtoA, separation});
  }
}

void ContactBook::AddTrigger(ColliderRecord* a, ColliderRecord* b) {
  if (Earlier(b, a)) std::swap(a, b);
  const TriggerPair p{a, b, a->serial, b->serial};
  // Two colliders meeting in four points still make one pair.
  if (std::find(_currentTriggers.begin(), _currentTriggers.end(), p) == _currentTriggers.end()) _currentTriggers.push_back(p);
}

// Erasing keeps the order of _touching, which the binary searches rely on. Touches are only
// emptied, as they are slots counted by _touchCount; CollisionEvents passes over a touch without
// points.
void ContactBook::Forget(const BodyRecord* b) {
  std::erase_if(_touching, [b](const BodyPair& p) { return p.first == b || p.second == b; });
  std::erase_if(_nearPairs, [b](const BodyPair& p) { return p.first == b || p.second == b; });
  for (std::size_t i = 0; i < _touchCount; ++i)
    if (_touches[i].a == b || _touches[i].b == b) _touches[i].points.clear();
}

// A pair dropped here can no longer be found as ended, so it gives no TriggerExit.
void ContactBook::Forget(const ColliderRecord* r) {
  std::erase_if(_triggerPairs, [r](const TriggerPair& p) { return p.a == r || p.b == r; });
}

// --- After the step -------------------------------------------------------------------

bool ContactBook::Report() {
  // Every call of the step is set down before any runs, so that calls may change the world
  // freely.
  _eventCount = 0;
  CollisionEvents();
  TriggerEvents();
  bool called = false;
  for (std::size_t i = 0; i < _eventCount; ++i) called |= Deliver(_events[i]);
  return called;
}

ContactBook::PendingCall& ContactBook::NewEvent(ContactKind kind, ColliderRecord* a, ColliderRecord* b) {
  if (_eventCount == _events.size()) _events.emplace_back();
  PendingCall& e = _events[_eventCount++];
  e.kind = kind;
  e.a = a->collider;
  e.b = b->collider;
  e.bodyA = nullptr;
  e.bodyB = nullptr;
  e.relative = glm::vec3(0);
  e.points.clear();
  return e;
}

// Pairs of bodies that touch now and did not in the previous step enter.
void ContactBook::CollisionEvents() {
  _nowTouching.clear();
  for (std::size_t i = 0; i < _touchCount; ++i) {
    const Touch& c = _touches[i];
    if (c.points.empty()) continue;
    const BodyPair key(c.a, c.b);
    _nowTouching.push_back(key);
    if (std::binary_search(_touching.begin(), _touching.end(), key)) continue;
    PendingCall& e = NewEvent(ContactKind::CollisionEnter, c.points[0].ca, c.points[0].cb);
    if (c.a->rb && !c.a->trigger) e.bodyA = c.a->rb;
    if (c.b->rb && !c.b->trigger) e.bodyB = c.b->rb;
    // A side whose rigid is not set counts as at rest. With velocities of 5 for a and -2 for b
    // along X, relative is 7, and BuildCollision hands b -7.
    e.relative = (c.a->rigid ? c.a->velocityBefore : glm::vec3(0)) - (c.b->rigid ? c.b->velocityBefore : glm::vec3(0));
    for (const Point& p : c.points) e.points.push_back({p.point, p.normal, p.ca->collider, p.cb->collider, p.separation});
  }
  _touchCount = 0;  // the calls hold what they need
  // A small gap keeps a known touch alive but never starts one: overlap, then a gap under
  // kKeepTouching, then overlap again gives a single enter.
  for (const BodyPair& key : _nearPairs)
    if (std::binary_search(_touching.begin(), _touching.end(), key)) _nowTouching.push_back(key);
  // A pair can come in from both loops, and the next step's binary searches need a sorted list.
  std::sort(_nowTouching.begin(), _nowTouching.end());
  _nowTouching.erase(std::unique(_nowTouching.begin(), _nowTouching.end()), _nowTouching.end());
  std::swap(_touching, _nowTouching);
}

// Enter for new trigger pairs, stay for every current one, exit for those that ended.
void ContactBook::TriggerEvents() {
  // With P and Q remembered and Q and R current, the calls are enter R, stay Q and R, exit P; a
  // new pair thus gets enter and stay in the same step.
  std::sort(_currentTriggers.begin(), _currentTriggers.end());
  for (const TriggerPair& p : _currentTriggers)
    if (!std::binary_search(_triggerPairs.begin(), _triggerPairs.end(), p)) NewEvent(ContactKind::TriggerEnter, p.a, p.b);
  for (const TriggerPair& p : _currentTriggers) NewEvent(ContactKind::TriggerStay, p.a, p.b);
  for (const TriggerPair& p : _triggerPairs)
    if (!std::binary_search(_currentTriggers.begin(), _currentTriggers.end(), p)) NewEvent(ContactKind::TriggerExit, p.a, p.b);
  std::swap(_triggerPairs, _currentTriggers);
  _currentTriggers.clear();
}

bool ContactBook::Deliver(const PendingCall& e) {
  bool called = false;
  for (int side = 0; side < 2; ++side) {
    const Handle<Collider>& self = side == 0 ? e.a : e.b;
    const Handle<Collider>& other = side == 0 ? e.b : e.a;
    // A side that left the physics (switched off, destroyed) hears nothing more; the other
    // side still hears of a contact that happened, unless that side was freed outright.
    auto still = [&] { return InPhysics(self) && !Withdrawn(*self.Get()) && InPhysics(other); };
    called |= CallComponents(self, still, [&](Component& comp) {
      switch (e.kind) {
        case ContactKind::CollisionEnter:
          // Rebuilt for each component, because the call before it may have destroyed a collider
          // or body. _collision is shared, so its contents last only until the next call is built.
          if (BuildCollision(e, side == 0)) comp.OnCollisionEnter(_collision);
          break;
        case ContactKind::TriggerEnter:
          comp.OnTriggerEnter(*other.Get());
          break;
        case ContactKind::TriggerStay:
          comp.OnTriggerStay(*other.Get());
          break;
        case ContactKind::TriggerExit:
          comp.OnTriggerExit(*other.Get());
          break;
      }
    });
  }
  return called;
}

template <class Still, class F>
bool ContactBook::CallComponents(const Handle<Collider>& self, Still&& still, F&& fn) {
  Collider* c = self.Get();
  if (!c || !still()) return false;
  // The collider's own object comes first, then its body's object if that is another one;
  // otherwise the second handle stays null and is skipped.
  Handle<GameObject> objects[2] = {&c->gameObject(), nullptr};
  if (Rigidbody* rb = c->AttachedRigidbody(); rb && &rb->gameObject() != &c->gameObject()) objects[1] = &rb->gameObject();
  bool called = false;
  for (const Handle<GameObject>& h : objects) {
    GameObject* g = h.Get();
    if (!g) continue;
    // The object's components as they are now, by handle: a call may add or destroy some.
    // A call never reaches this book again within the step, so the list is safe to reuse.
    _targets.clear();
    for (auto& comp : g->Components()) _targets.emplace_back(comp.get());
    for (std::size_t i = 0; i < _targets.size(); ++i) {
      Component* comp = _targets[i].Get();
      if (!comp || !comp->IsActiveAndEnabled() || Withdrawn(*comp)) continue;
      // An earlier call may have taken either side out of the physics, which ends this side's
      // calls on both objects.
      if (!still()) return called;
      fn(*comp);
      called = true;
    }
  }
  return called;
}

// The collision as `a` (or `b`) receives it; false when the other side is gone.
bool ContactBook::BuildCollision(const PendingCall& e, bool forA) {
  const Handle<Collider>& other = forA ? e.b : e.a;
  const Handle<Rigidbody>& otherBody = forA ? e.bodyB : e.bodyA;
  // A body handle that was never set means a side without a body and is fine; one that was set and
  // then freed cancels the call.
  if (!InPhysics(other) || Freed(otherBody)) return false;
  Collision& out = _collision;
  out.collider = other.Get();
  out.rigidbody = otherBody.Get();
  out.gameObject = out.rigidbody ? &out.rigidbody->gameObject() : &out.collider->gameObject();
  out.relativeVelocity = forA ? e.relative : -e.relative;
  out.contacts.clear();
  for (const PendingCall::Point& p : e.points) {
    Collider* self = (forA ? p.ca : p.cb).Get();
    Collider* them = (forA ? p.cb : p.ca).Get();
    if (self && them) out.contacts.push_back({p.point, forA ? p.normal : -p.normal, self, them, p.separation});
  }
  // Points with a destroyed collider were left out above; with none left there is no collision to
  // hand over.
  return !out.contacts.empty();
}

}  // namespace engine
