/*
 * Runs a world's 2D physics on Box2D and keeps it in line with the game objects. Components and
 * records point at each other, and a registered collider rides either on the body of the nearest
 * simulated Rigidbody2D or on a static body made for it alone. A step pushes transforms into
 * Box2D, advances the simulation, writes dynamic bodies back and then delivers the contacts queued
 * on the way. Whatever changes the set of bodies or their hierarchy goes through Attach, which
 * picks the body anew.
 */
#include "engine/physics2d/Physics2DWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <box2d/box2d.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Rigidbody2D.h"

namespace engine {

struct Collider2DRecord;

// One Box2D body and the colliders riding on it. Raw pointers to this record sit in the body
// component and in the collider records, so they have to be cleared or redirected when it is
// erased.
struct Body2DRecord {
  Handle<Rigidbody2D> rb;  // null for the body of a static collider
  Handle<GameObject> owner;
  b2Body* body = nullptr;
  std::vector<Collider2DRecord*> colliders;
  glm::vec2 written{0};  // the placement the last step wrote back (dynamic bodies)
  float writtenAngle = 0;
};

// The shape as it was built, in the body's frame; a change rebuilds the fixture.
struct Fit2D {
  glm::vec2 center{0};
  float angle = 0;
  glm::vec2 half{0};  // box: half size; circle: radius in x
  bool trigger = false;
  bool operator==(const Fit2D&) const = default;
};

// The fixture's user data holds the address of this record, which therefore must not move: the
// list owns it through a unique_ptr.
struct Collider2DRecord {
  Handle<Collider2D> collider;
  Body2DRecord* body = nullptr;
  b2Fixture* fixture = nullptr;  // null while too small to simulate or withdrawn
  Fit2D fit;
  bool withdrawn = false;    // passed to Destroy: out of the simulation until it ends
  std::uint64_t serial = 0;  // the order colliders joined: which side of a contact hears first
};

namespace {

// Largest difference, per axis or in radians, that still counts as unchanged.
constexpr float kPlacementEpsilon = 1e-5f;

float Angle2D(const Transform& t) {
  const glm::vec3 r = t.Right();
  return std::atan2(r.y, r.x);
}

glm::vec2 Rotate(const glm::vec2& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

bool Near(const glm::vec2& a, const glm::vec2& b) {
  return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec2(kPlacementEpsilon)));
}

bool Doomed(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->Parent())
    if (t->gameObject().IsBeingDestroyed()) return true;
  return false;
}

// Dynamic leaves the switch and shares the final return with any value outside the enum.
b2BodyType ToB2(BodyType2D t) {
  switch (t) {
    case BodyType2D::Kinematic:
      return b2_kinematicBody;
    case BodyType2D::Static:
      return b2_staticBody;
    case BodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

glm::vec2 ToGlm(const b2Vec2& v) { return {v.x, v.y}; }

}  // namespace

// Owns the Box2D world and the records, and listens to its contacts. Box2D reports these in the
// middle of Step, while bodies and fixtures may not be created or destroyed, so BeginContact only
// queues them and Report makes the calls afterwards.
struct Physics2DWorld::Impl : b2ContactListener {
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<std::unique_ptr<Body2DRecord>> bodies;  // in creation order
  std::vector<std::unique_ptr<Collider2DRecord>> colliders;
  std::uint64_t nextSerial = 1;
  bool scanned = false;

  // A contact that began in this step, held by handles until its calls are made.
  struct Pending {
    Handle<Collider2D> a, b;
    bool trigger = false;
    glm::vec2 normal{0};  // from a toward b
    std::vector<glm::vec2> points;
    glm::vec2 velocityA{0}, velocityB{0};
  };
  std::vector<Pending> pending;

  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    auto* ra = reinterpret_cast<Collider2DRecord*>(fa->GetUserData().pointer);
    auto* rb = reinterpret_cast<Collider2DRecord*>(fb->GetUserData().pointer);
    if (!ra || !rb) return;
    Pending p;
    // Box2D works out no contact points for sensors, so only solid pairs read the manifold.
    p.trigger = fa->IsSensor() || fb->IsSensor();
    if (!p.trigger) {
      b2WorldManifold m;
      contact->GetWorldManifold(&m);
      p.normal = ToGlm(m.normal);
      for (int i = 0; i < contact->GetManifold()->pointCount; ++i) p.points.push_back(ToGlm(m.points[i]));
    }
    // The side made first hears first, whichever way round the library pairs them.
    if (rb->serial < ra->serial) {
      std::swap(ra, rb);
      std::swap(fa, fb);
      // The normal has to keep pointing from a to b, so it turns round with the swap; the points
      // hold for either side.
      p.normal = -p.normal;
    }
    p.a = ra->collider;
    p.b = rb->collider;
    // Copied now because the solver goes on to change the velocities, and listeners run only after
    // the step.
    p.velocityA = ToGlm(fa->GetBody()->GetLinearVelocity());
    p.velocityB = ToGlm(fb->GetBody()->GetLinearVelocity());
    pending.push_back(std::move(p));
  }

  // --- Bodies ---------------------------------------------------------------------------
  Body2DRecord& NewBody(GameObject& owner, Rigidbody2D* rb) {
    const Transform& t = owner.transform();
    b2BodyDef def;
    def.type = rb ? ToB2(rb->BodyType()) : b2_staticBody;
    const glm::vec3 p = t.Position();
    def.position.Set(p.x, p.y);
    def.angle = Angle2D(t);
    // Kinematic bodies are moved by placing them; asleep, they would miss what they run into.
    def.allowSleep = false;
    if (rb) {
      def.fixedRotation = rb->FreezeRotation();
      def.gravityScale = rb->GravityScale();
      // Starts from the velocity kept in the component, which RemoveRigidbody saved if the body
      // was simulated before.
      def.linearVelocity.Set(rb->_velocity.x, rb->_velocity.y);
    }
    auto rec = std::make_unique<Body2DRecord>();
    rec->rb = rb;
    rec->owner = &owner;
    rec->body = world.CreateBody(&def);
    // Starting from the current placement keeps the first sync from taking it for a move by hand.
    rec->written = {p.x, p.y};
    rec->writtenAngle = def.angle;
    bodies.push_back(std::move(rec));
    return *bodies.back();
  }

  // Leaves the riding colliders without body or fixture and frees the record along with its list,
  // so a caller that wants to place them elsewhere copies the list first.
  void DeleteBody(Body2DRecord* b) {
    for (Collider2DRecord* c : b->colliders) {
      c->fixture = nullptr;  // destroyed with the body
      c->body = nullptr;
    }
    world.DestroyBody(b->body);
    auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.get() == b; });
    bodies.erase(it);
  }

  // The mass the body component asks for, whatever the shapes' areas.
  static void ApplyMass(Body2DRecord& b) {
    Rigidbody2D* rb = b.rb.Get();
    if (!rb || b.body->GetType() != b2_dynamicBody) return;
    // Lets Box2D work out mass and inertia from the shapes, then scales both. A 2 by 3 box at
    // density 1 has mass 6; if the component asks for 3, k is 0.5 and the inertia is halved too,
    // while the centre of mass stays.
    b.body->ResetMassData();
    b2MassData md;
    b.body->GetMassData(&md);
    const float k = md.mass > 0 ? rb->Mass() / md.mass : 0;
    md.mass = rb->Mass();
    md.I *= k;
    b.body->SetMassData(&md);
  }

  // --- Shapes ---------------------------------------------------------------------------
  static Fit2D Measure(const Collider2D& c, const Transform& bodyT) {
    const Transform& t = c.transform();
    // Mirrored objects have negative scale, but half sizes and radii must not be negative.
    const glm::vec3 lossy = glm::abs(t.LossyScale());
    const glm::vec2 scale{lossy.x, lossy.y};
    const glm::vec3 worldCenter = t.TransformPoint(glm::vec3(c.Offset(), 0));
    const float bodyAngle = Angle2D(bodyT);
    const glm::vec3 bodyPos = bodyT.Position();
    Fit2D f;
    // Undoes the body's placement: with the body at (10, 0) turned a quarter turn and the shape's
    // centre at (10, 2), the difference (0, 2) turns back to (2, 0).
    f.center = Rotate(glm::vec2(worldCenter.x - bodyPos.x, worldCenter.y - bodyPos.y), -bodyAngle);
    f.angle = Angle2D(t) - bodyAngle;
    f.trigger = c.IsTrigger();
    // At scale (4, 30), a box of size (1, 1) gets half size (2, 15) and a circle of radius 0.5
    // gets 15. The circle's unused y is 0, so SameFit can compare both kinds alike.
    if (c.ShapeType() == Collider2D::Shape::Box)
      f.half = static_cast<const BoxCollider2D&>(c).Size() * scale * 0.5f;
    else
      f.half = glm::vec2(static_cast<const CircleCollider2D&>(c).Radius() * std::max(scale.x, scale.y), 0);
    return f;
  }

  static bool SameFit(const Fit2D& a, const Fit2D& b) {
    return a.trigger == b.trigger && Near(a.center, b.center) && Near(a.half, b.half) &&
           std::abs(a.angle - b.angle) <= kPlacementEpsilon;
  }

  void DropFixture(Collider2DRecord& r) {
    if (r.fixture && r.body) r.body->body->DestroyFixture(r.fixture);
    r.fixture = nullptr;
  }

  // Builds the fixture for the collider's placement now; shapes too small to simulate stay out.
  void Fit(Collider2DRecord& r) {
    // Dropping the old fixture first means that each early return below leaves the collider out of
    // the simulation instead of in it with an outdated shape.
    DropFixture(r);
    Collider2D* c = r.collider.Get();
    GameObject* owner = r.body ? r.body->owner.Get() : nullptr;
    if (!c || !owner || r.withdrawn) return;
    r.fit = Measure(*c, owner->transform());
    // Both shapes live until the end of the method because def.shape points at one of them until
    // CreateFixture copies it.
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef def;
    if (c->ShapeType() == Collider2D::Shape::Box) {
      if (!(r.fit.half.x >= b2_linearSlop && r.fit.half.y >= b2_linearSlop)) return;
      box.SetAsBox(r.fit.half.x, r.fit.half.y, b2Vec2(r.fit.center.x, r.fit.center.y), r.fit.angle);
      def.shape = &box;
    } else {
      if (!(r.fit.half.x >= b2_linearSlop)) return;
      circle.m_p.Set(r.fit.center.x, r.fit.center.y);
      circle.m_radius = r.fit.half.x;
      def.shape = &circle;
    }
    // An equal density places the centre of mass by area; ApplyMass replaces the total.
    def.density = 1;
    def.friction = 0.3f;
    def.isSensor = r.fit.trigger;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&r);
    r.fixture = r.body->body->CreateFixture(&def);
    // Adding a fixture makes Box2D recompute the mass from densities, so the component's mass has
    // to be put back.
    ApplyMass(*r.body);
  }

  // The body a collider belongs to: the nearest body component in the world on its object or
  // an ancestor.
  static Rigidbody2D* NearestBody(const Collider2D& c) {
    // Bodies without a record are passed over and the search goes on upward, so callers set or
    // clear _record before they attach colliders again.
    for (const Transform* t = &c.transform(); t; t = t->Parent())
      for (Rigidbody2D* rb : t->gameObject().GetComponents<Rigidbody2D>())
        if (rb->_record) return rb;
    return nullptr;
  }

  void Detach(Collider2DRecord& r) {
    Body2DRecord* b = r.body;
    if (!b) return;
    DropFixture(r);
    std::erase(b->colliders, &r);
    r.body = nullptr;
    // A static body goes with its last collider; one with a living component stays even when
    // empty.
    if (!b->rb.Get() && b->colliders.empty())
      DeleteBody(b);
    else
      ApplyMass(*b);
  }

  // Puts the collider on the body it belongs to now (moving it off another one).
  void Attach(Collider2DRecord& r) {
    Collider2D* c = r.collider.Get();
    if (!c) return;
    Rigidbody2D* rb = NearestBody(*c);
    Body2DRecord* target = rb ? rb->_record : nullptr;
    // Returning here keeps the fixture and its contacts when nothing has changed, so Attach can be
    // called for whole hierarchies.
    if (r.body && target && r.body == target) return;
    if (r.body && !target && !r.body->rb.Get()) return;  // already on its own static body
    // This may free the old body's record, but target is a different one by now and stays valid.
    Detach(r);
    if (!target) target = &NewBody(c->gameObject(), nullptr);
    r.body = target;
    target->colliders.push_back(&r);
    Fit(r);
  }

  // --- The step -------------------------------------------------------------------------
  void SyncFromTransforms() {
    for (auto& bp : bodies) {
      Body2DRecord& b = *bp;
      GameObject* owner = b.owner.Get();
      if (!owner) continue;
      // Passed to Destroy (itself or an ancestor): out of the simulation from now on.
      if (Doomed(*owner) || (b.rb.Get() && b.rb->IsBeingDestroyed())) {
        // Disabling takes the body out of the simulation while its record stays in the list this
        // loop is walking.
        if (b.body->IsEnabled()) b.body->SetEnabled(false);
        continue;
      }
      const Transform& t = owner->transform();
      const glm::vec3 p3 = t.Position();
      const glm::vec2 p{p3.x, p3.y};
      const float angle = Angle2D(t);
      const glm::vec2 at = ToGlm(b.body->GetPosition());
      // A dynamic body is compared with what WriteBack last stored, since only a difference from
      // that shows that something else moved the object. For the other types the transform leads,
      // so it is compared with the body itself.
      if (b.body->GetType() == b2_dynamicBody) {
        // Moved by hand since the last step wrote it back.
        if (!Near(p, b.written) || std::abs(angle - b.writtenAngle) > kPlacementEpsilon)
          b.body->SetTransform(b2Vec2(p.x, p.y), angle);
      } else if (!Near(p, at) || std::abs(angle - b.body->GetAngle()) > kPlacementEpsilon) {
        b.body->SetTransform(b2Vec2(p.x, p.y), angle);
      }
      for (Collider2DRecord* r : b.colliders) {
        Collider2D* c = r->collider.Get();
        if (!c) continue;
        if (c->IsBeingDestroyed()) {
          // Only this shape leaves its body; the flag keeps Fit from building it again.
          r->withdrawn = true;
          DropFixture(*r);
          continue;
        }
        // The second test tries shapes without a fixture again at each step; Fit gives up early
        // while they remain too small.
        if (!SameFit(r->fit, Measure(*c, t)) || (!r->fixture && !r->withdrawn)) Fit(*r);
      }
    }
  }

  void WriteBack() {
    for (auto& bp : bodies) {
      Body2DRecord& b = *bp;
      if (b.body->GetType() != b2_dynamicBody || !b.body->IsEnabled()) continue;
      GameObject* owner = b.owner.Get();
      if (!owner) continue;
      Transform& t = owner->transform();
      const b2Vec2 p = b.body->GetPosition();
      // The simulation has no z, so the object keeps its own.
      t.SetPosition(glm::vec3(p.x, p.y, t.Position().z));
      // This replaces the whole rotation by a turn about z; with rotation frozen, a tilt out of
      // the plane survives.
      if (!b.body->IsFixedRotation()) t.SetRotation(glm::angleAxis(b.body->GetAngle(), glm::vec3(0, 0, 1)));
      // Read back from the transform because passing through parent transforms can round the
      // values, which the next sync could otherwise take for a move by hand.
      const glm::vec3 now = t.Position();
      b.written = {now.x, now.y};
      b.writtenAngle = Angle2D(t);
    }
  }

  // Calls fn on every live contact listener of the collider's object and of its body's object,
  // as long as both sides stay alive.
  template <class F>
  static void CallListeners(const Handle<Collider2D>& self, const Handle<Collider2D>& other, F&& fn) {
    auto alive = [&] {
      Collider2D* s = self.Get();
      Collider2D* o = other.Get();
      return s && o && !s->IsBeingDestroyed() && !o->IsBeingDestroyed();
    };
    if (!alive()) return;
    // Handles are gathered before the first call because a listener may add or remove components,
    // which would disturb a walk over the live list.
    std::vector<Handle<Component>> targets;
    auto collect = [&](const GameObject& g) {
      for (const auto& comp : g.Components())
        if (dynamic_cast<ContactListener2D*>(comp.get())) targets.emplace_back(comp.get());
    };
    const GameObject& own = self->gameObject();
    collect(own);
    // Skipped when the body is on the collider's own object, whose listeners would otherwise hear
    // twice.
    if (Rigidbody2D* rb = self->AttachedRigidbody(); rb && &rb->gameObject() != &own) collect(rb->gameObject());
    for (const Handle<Component>& h : targets) {
      // Tested again each time, since the previous listener may have destroyed either side.
      if (!alive()) return;
      Component* comp = h.Get();
      if (!comp || !comp->IsActiveAndEnabled() || comp->IsBeingDestroyed()) continue;
      fn(*dynamic_cast<ContactListener2D*>(comp));
    }
  }

  static void DeliverSide(const Pending& p, bool sideA) {
    const Handle<Collider2D>& self = sideA ? p.a : p.b;
    const Handle<Collider2D>& other = sideA ? p.b : p.a;
    CallListeners(self, other, [&](ContactListener2D& l) {
      if (p.trigger) {
        l.OnTriggerEnter2D(*other.Get());
        return;
      }
      Collision2D c;
      c.collider = other.Get();
      c.otherCollider = self.Get();
      c.gameObject = &c.collider->gameObject();
      c.rigidbody = c.collider->AttachedRigidbody();
      // Each side hears its own velocity less the other's: with a at (3, 0) and b at (1, 0), a
      // gets (2, 0) and b gets (-2, 0).
      c.relativeVelocity = sideA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
      // The stored normal runs from a to b, so a needs it reversed: if b lies above a, a hears (0,
      // -1) and b hears (0, 1).
      const glm::vec2 toSelf = sideA ? -p.normal : p.normal;
      for (const glm::vec2& pt : p.points) c.contacts.push_back({pt, toSelf});
      l.OnCollisionEnter2D(c);
    });
  }

  void Report() {
    std::vector<Pending> calls;
    // Emptying the queue before any listener runs keeps the list being walked unchanged, whatever
    // the calls lead to.
    calls.swap(pending);
    for (const Pending& p : calls) {
      DeliverSide(p, true);
      DeliverSide(p, false);
    }
  }
};

Physics2DWorld::Physics2DWorld() : _impl(std::make_unique<Impl>()) { _impl->world.SetContactListener(_impl.get()); }

Physics2DWorld::~Physics2DWorld() {
  // Components can outlive this system; with both pointers cleared, a collider's later OnDisable
  // or OnDestroy skips the removal.
  for (auto& r : _impl->colliders)
    if (Collider2D* c = r->collider.Get()) {
      c->_record = nullptr;
      c->_physics = nullptr;
    }
  for (auto& b : _impl->bodies)
    if (Rigidbody2D* rb = b->rb.Get()) {
      rb->_record = nullptr;
      rb->_physics = nullptr;
    }
}

glm::vec2 Physics2DWorld::Gravity() const { return ToGlm(_impl->world.GetGravity()); }
void Physics2DWorld::SetGravity(const glm::vec2& g) { _impl->world.SetGravity(b2Vec2(g.x, g.y)); }
std::size_t Physics2DWorld::BodyCount() const { return _impl->bodies.size(); }

void Physics2DWorld::AddCollider(Collider2D& c) {
  if (c._record) return;
  auto rec = std::make_unique<Collider2DRecord>();
  rec->collider = &c;
  rec->serial = _impl->nextSerial++;
  c._record = rec.get();
  _impl->colliders.push_back(std::move(rec));
  // The record's unique_ptr has been moved into the list, so it is reached through the component
  // here.
  _impl->Attach(*c._record);
}

void Physics2DWorld::RemoveCollider(Collider2D& c) {
  Collider2DRecord* r = c._record;
  if (!r) return;
  // Comes before the erase: it removes the fixture and the body's list entry, which both point at
  // this record.
  _impl->Detach(*r);
  c._record = nullptr;
  std::erase_if(_impl->colliders, [&](const auto& p) { return p.get() == r; });
}

void Physics2DWorld::RebuildCollider(Collider2D& c) {
  if (c._record) _impl->Fit(*c._record);
}

void Physics2DWorld::AddRigidbody(Rigidbody2D& rb) {
  if (rb._record) return;
  Body2DRecord& b = _impl->NewBody(rb.gameObject(), &rb);
  // Set before the colliders are attached, or NearestBody would not find this body.
  rb._record = &b;
  // Colliders of its hierarchy that now belong to it move over.
  for (Collider2D* c : rb.gameObject().GetComponentsInChildren<Collider2D>(true))
    if (c->_record) _impl->Attach(*c->_record);
  Impl::ApplyMass(b);
}

void Physics2DWorld::RemoveRigidbody(Rigidbody2D& rb) {
  Body2DRecord* b = rb._record;
  if (!b) return;
  // Saved while the Box2D body still exists, so that NewBody can resume with it.
  rb._velocity = ToGlm(b->body->GetLinearVelocity());
  std::vector<Collider2DRecord*> riders = b->colliders;
  // Cleared first so that the riders, when attached again below, no longer choose this body.
  rb._record = nullptr;
  _impl->DeleteBody(b);
  // Its colliders stand on their own, or join a body further up.
  for (Collider2DRecord* r : riders) _impl->Attach(*r);
}

void Physics2DWorld::RigidbodyChanged(Rigidbody2D& rb) {
  Body2DRecord* b = rb._record;
  if (!b) return;
  b->body->SetType(ToB2(rb.BodyType()));
  b->body->SetFixedRotation(rb.FreezeRotation());
  b->body->SetGravityScale(rb.GravityScale());
  // Comes last because changing the type or the fixed rotation makes Box2D recompute the mass from
  // the shapes.
  Impl::ApplyMass(*b);
}

// Requires a simulated body: the record is followed without a test, as in SetBodyVelocity.
glm::vec2 Physics2DWorld::BodyVelocity(const Rigidbody2D& rb) const { return ToGlm(rb._record->body->GetLinearVelocity()); }

void Physics2DWorld::SetBodyVelocity(Rigidbody2D& rb, const glm::vec2& v) { rb._record->body->SetLinearVelocity(b2Vec2(v.x, v.y)); }

Rigidbody2D* Physics2DWorld::BodyOf(const Collider2D& c) const {
  if (!c._record || !c._record->body) return nullptr;
  // The handle is null for a static collider's own body, so such a collider reports no body.
  return c._record->body->rb.Get();
}

void Physics2DWorld::OnHierarchyChanged(World&, Transform& moved) {
  // A new parent can change which body is nearest, so registered colliders from the moved object
  // down choose again.
  for (Collider2D* c : moved.gameObject().GetComponentsInChildren<Collider2D>(true))
    if (c->_record) _impl->Attach(*c->_record);
}

void Physics2DWorld::OnPhysicsStep(World& world, float dt) {
  Impl& m = *_impl;
  if (!m.scanned) {
    // Bodies and colliders enabled before this system was added join now.
    m.scanned = true;
    for (GameObject* root : world.RootObjects()) {
      // Bodies join before colliders, which can then attach to them directly instead of first
      // getting static bodies.
      for (Rigidbody2D* rb : root->GetComponentsInChildren<Rigidbody2D>())
        if (rb->IsActiveAndEnabled() && !rb->_record) {
          rb->_physics = this;
          AddRigidbody(*rb);
        }
      for (Collider2D* c : root->GetComponentsInChildren<Collider2D>())
        if (c->IsActiveAndEnabled() && !c->_record) {
          // OnEnable found no system, so this is still null; without it, later shape changes and
          // removal would be skipped.
          c->_physics = this;
          AddCollider(*c);
        }
    }
  }
  m.SyncFromTransforms();
  m.world.Step(dt, 8, 3);
  m.WriteBack();
  // Listeners run last, when Box2D accepts changes again and the transforms show the new
  // placements.
  m.Report();
}

}  // namespace engine
