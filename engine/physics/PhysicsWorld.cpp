#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactBook.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/ShapeScale.h"
#include "engine/physics/Sweep.h"

namespace engine {

namespace {

// Layers and body kinds decide which pairs the broadphase keeps.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    BodyRecord* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    BodyRecord* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return !a || !b || WantPair(*a, *b);
  }
};

// Children of a compound on layers that do not collide are skipped one by one.
bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<const ColliderRecord*>(s0->getUserPointer());
  auto* b = static_cast<const ColliderRecord*>(s1->getUserPointer());
  return !a || !b || a->layers->Collides(a->layer, b->layer);
}

glm::vec3 ConstraintFactor(RigidbodyConstraints c, bool rotation) {
  using RC = RigidbodyConstraints;
  if (rotation)
    return {HasFlag(c, RC::FreezeRotationX) ? 0.f : 1.f, HasFlag(c, RC::FreezeRotationY) ? 0.f : 1.f,
            HasFlag(c, RC::FreezeRotationZ) ? 0.f : 1.f};
  return {HasFlag(c, RC::FreezePositionX) ? 0.f : 1.f, HasFlag(c, RC::FreezePositionY) ? 0.f : 1.f,
          HasFlag(c, RC::FreezePositionZ) ? 0.f : 1.f};
}

// The smallest half extent or radius a shape is given, so a collider scaled to nothing stays a
// shape the library can handle.
constexpr float kMinShapeSize = 1e-4f;
// A compound of more children than this gets the library's tree over its children.
constexpr std::size_t kCompoundTreeAbove = 4;
constexpr float kBodyFriction = 0.5f;
// Damping of 1 or more stops a body's turning for good in the library.
constexpr float kMaxAngularDrag = 0.99f;
// The library's continuous detection for dynamic bodies other than swept spheres: it starts
// once a step moves a body by this much of its smallest extent, with a sphere this big.
constexpr float kCcdMotionOfExtent = 0.5f;
constexpr float kCcdSphereOfExtent = 0.4f;
// A sphere flies free of the library's world (and is swept by us) while a step moves it by
// more than this much of its radius.
constexpr float kFastTravelOfRadius = 0.5f;
// Broadphase margin around a sweep's path.
constexpr float kSweepMargin = 0.01f;
// Raycasts of infinite length reach this far.
constexpr float kFarRay = 1e6f;

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  PhysicsLayers layers;
  glm::vec3 gravity{0, -9.81f, 0};
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  std::uint64_t nextSerial = 0;
  bool scanned = false;
  long stepIndex = 0;
  ContactBook contacts;

  Impl() {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBt(gravity));
    // We update the bounding boxes of moved static objects ourselves.
    world.setForceUpdateAllAabbs(false);
    gCompoundChildShapePairCallback = &ChildPairFilter;
    gCompoundCompoundChildShapePairCallback = &ChildPairFilter;
  }

  // --- Records --------------------------------------------------------------------

  BodyRecord* NewBody() {
    bodies.push_back(std::make_unique<BodyRecord>());
    bodies.back()->index = bodies.size() - 1;
    bodies.back()->serial = nextSerial++;
    return bodies.back().get();
  }

  void DeleteBody(BodyRecord* b) {
    RemoveFromWorld(*b);
    PurgeBody(b);
    const std::size_t i = b->index;
    if (i + 1 != bodies.size()) {
      std::swap(bodies[i], bodies.back());
      bodies[i]->index = i;
    }
    bodies.pop_back();
  }

  void PurgeBody(BodyRecord* b) { contacts.Forget(b); }
  void PurgeCollider(ColliderRecord* r) { contacts.Forget(r); }

  // --- Shapes ---------------------------------------------------------------------

  void BuildShape(ColliderRecord& r) {
    Collider& c = *r.collider;
    const ShapeScale placed = ShapeScaleOf(c.transform());
    if (placed.sheared && !r.sheared)
      Log::Error(
          "{} collider on '{}' is rotated under a parent scaled unevenly along other axes: the physics cannot shear its "
          "shape, so it stays out of the physics until its placement or its parent's scale changes",
          ShapeName(c.ShapeType()), c.gameObject().Name());
    r.sheared = placed.sheared;
    const glm::vec3 s = glm::abs(placed.scale);
    r.scale = placed.scale;
    std::unique_ptr<btCollisionShape> shape;
    switch (c.ShapeType()) {
      case Collider::Shape::Box: {
        const glm::vec3 half = static_cast<BoxCollider&>(c).Size() * s * 0.5f;
        shape = std::make_unique<btBoxShape>(ToBt(glm::max(half, glm::vec3(kMinShapeSize))));
        break;
      }
      case Collider::Shape::Sphere:
        shape = std::make_unique<btSphereShape>(
            std::max(static_cast<SphereCollider&>(c).Radius() * std::max({s.x, s.y, s.z}), kMinShapeSize));
        break;
      case Collider::Shape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        const int axis = std::clamp(cap.Direction(), 0, 2);
        float side = 0;
        for (int i = 0; i < 3; ++i)
          if (i != axis) side = std::max(side, s[i]);
        const float radius = std::max(cap.Radius() * side, kMinShapeSize);
        const float cylinder = std::max(cap.Height() * s[axis] - 2 * radius, 0.0f);
        if (axis == 0)
          shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
        else if (axis == 1)
          shape = std::make_unique<btCapsuleShape>(radius, cylinder);
        else
          shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
        break;
      }
    }
    shape->setUserPointer(&r);
    r.shape = std::move(shape);
    r.needsShape = false;
  }

  static bool ScaleChanged(const ColliderRecord& r) {
    const ShapeScale now = ShapeScaleOf(r.collider->transform());
    return now.scale != r.scale || now.sheared != r.sheared;
  }

  static const char* ShapeName(Collider::Shape shape) {
    switch (shape) {
      case Collider::Shape::Box:
        return "Box";
      case Collider::Shape::Sphere:
        return "Sphere";
      case Collider::Shape::Capsule:
        return "Capsule";
    }
    return "A";
  }

  // Where the collider's shape sits relative to its body's object.
  btTransform ChildTransform(ColliderRecord& r, const BodyRecord& b) {
    Collider& c = *r.collider;
    const btTransform center(btQuaternion::getIdentity(), ToBt(c.Center() * r.scale));
    if (&c.gameObject() == b.owner) return center;
    const glm::quat ownerRot = b.owner->transform().Rotation();
    const glm::quat inv = glm::inverse(ownerRot);
    r.relPos = inv * (c.transform().Position() - b.owner->transform().Position());
    r.relRot = glm::normalize(inv * c.transform().Rotation());
    return ToBt(r.relPos, r.relRot) * center;
  }

  // --- The simulated object of a body ---------------------------------------------

  void RemoveFromWorld(BodyRecord& b) {
    if (!b.inWorld) return;
    if (b.rigid)
      world.removeRigidBody(b.rigid);
    else
      world.removeCollisionObject(b.object.get());
    b.inWorld = false;
  }

  // Remakes a body's shape and simulated object from its colliders, in phases: the velocity
  // it had, its shape, the library's object, its placement, its layers and its way of
  // catching fast motion.
  void Rebuild(BodyRecord& b) {
    KeepVelocity(b);
    RemoveFromWorld(b);
    b.detached = false;
    if (b.parked) {
      b.shapeRecs.clear();
      return;
    }
    // Shapes are replaced only now, once no pair of the library refers to them. The old
    // compound lives to the end of this call, after the object lets go of it.
    std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
    btCollisionShape* shape = BuildBodyShape(b);
    if (b.rb && !b.trigger)
      MakeRigidObject(b, shape);
    else
      MakePlainObject(b, shape);
    PlaceObject(b);
    JoinWorld(b);
    SetUpFastMotion(b, *shape);
  }

  // A dynamic body rebuilt keeps moving as it did.
  static void KeepVelocity(BodyRecord& b) {
    if (b.rigid && (b.inWorld || b.detached) && b.kind == BodyKind::Dynamic && b.rb) {
      b.rb->_velocity = ToGlm(b.rigid->getLinearVelocity());
      b.rb->_angularVelocity = ToGlm(b.rigid->getAngularVelocity());
    }
  }

  // One shape for the whole body: a collider's own, a compound of several (or of one that
  // sits off a body's origin), or an empty one.
  btCollisionShape* BuildBodyShape(BodyRecord& b) {
    const bool isBody = b.rb && !b.trigger;
    b.shapeRecs.clear();
    b.offset = btTransform::getIdentity();
    for (ColliderRecord* r : b.colliders) {
      if (r->needsShape || ScaleChanged(*r)) BuildShape(*r);
      r->child = -1;
      if (r->sheared) continue;
      r->onOwner = &r->collider->gameObject() == b.owner;
      b.shapeRecs.push_back(r);
    }
    if (b.shapeRecs.size() == 1 && (!isBody || b.shapeRecs[0]->onOwner)) {
      ColliderRecord& r = *b.shapeRecs[0];
      b.offset = ChildTransform(r, b);
      if (!isBody || !(b.offset.getOrigin().length2() > 0)) return r.shape.get();
      // A body's origin is its object's: an offset shape needs a compound.
      b.compound = std::make_unique<btCompoundShape>(false, 1);
      b.compound->addChildShape(b.offset, r.shape.get());
      b.offset = btTransform::getIdentity();
      r.child = 0;
      return b.compound.get();
    }
    if (!b.shapeRecs.empty()) {
      b.compound = std::make_unique<btCompoundShape>(b.shapeRecs.size() > kCompoundTreeAbove, static_cast<int>(b.shapeRecs.size()));
      for (std::size_t i = 0; i < b.shapeRecs.size(); ++i) {
        b.compound->addChildShape(ChildTransform(*b.shapeRecs[i], b), b.shapeRecs[i]->shape.get());
        b.shapeRecs[i]->child = static_cast<int>(i);
      }
      return b.compound.get();
    }
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    return b.empty.get();
  }

  // A body component's object: dynamic or kinematic by its setting.
  void MakeRigidObject(BodyRecord& b, btCollisionShape* shape) {
    const bool dynamic = !b.rb->_isKinematic;
    b.kind = dynamic ? BodyKind::Dynamic : BodyKind::Kinematic;
    const float mass = dynamic ? b.rb->_mass : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) {
      if (b.shapeRecs.empty())
        inertia = btVector3(mass, mass, mass);
      else
        shape->calculateLocalInertia(mass, inertia);
    }
    if (!b.rigid) {
      btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, shape, inertia);
      ci.m_friction = kBodyFriction;
      ci.m_restitution = 0;
      auto body = std::make_unique<btRigidBody>(ci);
      b.rigid = body.get();
      b.object = std::move(body);
    } else {
      b.rigid->setCollisionShape(shape);
      b.rigid->setMassProps(mass, inertia);
      b.rigid->updateInertiaTensor();
    }
    int flags = b.rigid->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.rigid->setCollisionFlags(flags);
    b.rigid->setFlags(b.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.rigid->setActivationState(DISABLE_DEACTIVATION);
  }

  // A static collider, or a trigger (riding on a body, or standing alone).
  static void MakePlainObject(BodyRecord& b, btCollisionShape* shape) {
    b.kind = b.rb ? BodyKind::Kinematic : BodyKind::Static;
    if (!b.object) b.object = std::make_unique<btCollisionObject>();
    b.object->setCollisionShape(shape);
    int flags = b.kind == BodyKind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    b.object->setCollisionFlags(flags);
    b.object->setActivationState(b.kind == BodyKind::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
  }

  static void PlaceObject(BodyRecord& b) {
    b.placed = false;
    b.object->setUserPointer(&b);
    b.pos = b.owner->transform().Position();
    b.rot = b.owner->transform().Rotation();
    const btTransform t = ToBt(b.pos, b.rot) * b.offset;
    b.object->setWorldTransform(t);
    b.object->setInterpolationWorldTransform(t);
  }

  // Into the library's world with its layers: a body collides as the union of its colliders'
  // layers; children are sorted out one by one by the child filter.
  void JoinWorld(BodyRecord& b) {
    b.group = b.mask = 0;
    for (ColliderRecord* r : b.shapeRecs) {
      r->layer = r->collider->gameObject().Layer();
      b.group |= 1u << r->layer;
      b.mask |= layers.masks[static_cast<std::size_t>(r->layer)];
    }
    const int group = static_cast<int>(b.group), mask = static_cast<int>(b.mask);
    if (b.rigid) {
      world.addRigidBody(b.rigid, group, mask);
      ApplyProperties(b);
      if (b.kind == BodyKind::Dynamic) {
        b.rigid->setLinearVelocity(ToBt(b.rb->_velocity * ConstraintFactor(b.rb->_constraints, false)));
        b.rigid->setAngularVelocity(ToBt(b.rb->_angularVelocity * ConstraintFactor(b.rb->_constraints, true)));
      } else {
        b.rigid->setLinearVelocity(btVector3(0, 0, 0));
        b.rigid->setAngularVelocity(btVector3(0, 0, 0));
      }
    } else {
      world.addCollisionObject(b.object.get(), group, mask);
    }
    b.inWorld = true;
    world.updateSingleAabb(b.object.get());
  }

  // A lone small sphere is swept by us; other dynamic shapes get the library's continuous
  // detection, sized by their smallest extent.
  static void SetUpFastMotion(BodyRecord& b, const btCollisionShape& shape) {
    b.sweep = b.kind == BodyKind::Dynamic && !b.compound && b.shapeRecs.size() == 1 &&
              b.shapeRecs[0]->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    b.sweepRadius = b.sweep ? static_cast<btSphereShape*>(b.shapeRecs[0]->shape.get())->getRadius() : 0;
    if (!b.rigid) return;
    if (b.kind == BodyKind::Dynamic && !b.sweep && !b.shapeRecs.empty()) {
      btVector3 mn, mx;
      shape.getAabb(btTransform::getIdentity(), mn, mx);
      const btVector3 ext = mx - mn;
      const float smallest = std::min({ext.x(), ext.y(), ext.z()});
      b.rigid->setCcdMotionThreshold(smallest * kCcdMotionOfExtent);
      b.rigid->setCcdSweptSphereRadius(smallest * kCcdSphereOfExtent);
    } else {
      b.rigid->setCcdMotionThreshold(0);
    }
  }

  void ApplyProperties(BodyRecord& b) {
    if (!b.rigid || !b.rb) return;
    Rigidbody& rb = *b.rb;
    const bool dynamic = b.kind == BodyKind::Dynamic;
    b.rigid->setGravity(dynamic && rb._useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    b.rigid->setDamping(rb._drag, std::clamp(rb._angularDrag, 0.0f, kMaxAngularDrag));
    const glm::vec3 lf = ConstraintFactor(rb._constraints, false), af = ConstraintFactor(rb._constraints, true);
    b.rigid->setLinearFactor(ToBt(lf));
    b.rigid->setAngularFactor(ToBt(af));
    if (dynamic) {
      b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * ToBt(lf));
      b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * ToBt(af));
    }
  }

  // --- Membership -----------------------------------------------------------------

  static Rigidbody* TargetBody(Collider& c) {
    for (Transform* t = &c.transform(); t; t = t->Parent()) {
      for (auto& comp : t->gameObject().Components()) {
        auto* rb = dynamic_cast<Rigidbody*>(comp.get());
        if (rb && rb->_record) return rb;
      }
    }
    return nullptr;
  }

  // Puts a collider record into the body it belongs to now. Bodies to rebuild go to `dirty`.
  void Attach(ColliderRecord& r, std::vector<BodyRecord*>& dirty) {
    Collider& c = *r.collider;
    if (Doomed(c.gameObject())) {
      r.body = nullptr;  // parked until its object goes
      return;
    }
    Rigidbody* rb = TargetBody(c);
    if (c.IsTrigger() || !rb) {
      BodyRecord* b = NewBody();
      b->rb = rb;
      b->owner = &c.gameObject();
      b->trigger = c.IsTrigger();
      b->colliders.push_back(&r);
      if (b->trigger && rb) rb->_record->riders.push_back(b);
      r.body = b;
      dirty.push_back(b);
    } else {
      BodyRecord* b = rb->_record;
      b->colliders.push_back(&r);
      r.body = b;
      dirty.push_back(b);
    }
  }

  void Detach(ColliderRecord& r, std::vector<BodyRecord*>& dirty) {
    BodyRecord* b = r.body;
    if (!b) return;
    r.body = nullptr;
    std::erase(b->colliders, &r);
    if (b->rb && !b->trigger) {
      dirty.push_back(b);
      return;
    }
    // A standalone body goes with its collider.
    if (b->rb && b->rb->_record) std::erase(b->rb->_record->riders, b);
    std::erase(dirty, b);
    DeleteBody(b);
  }

  void Flush(std::vector<BodyRecord*>& dirty) {
    std::sort(dirty.begin(), dirty.end(), Earlier<BodyRecord>);
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    for (BodyRecord* b : dirty) Rebuild(*b);
    dirty.clear();
  }

  ColliderRecord* NewCollider(Collider& c) {
    colliders.push_back(std::make_unique<ColliderRecord>());
    ColliderRecord* r = colliders.back().get();
    r->index = colliders.size() - 1;
    r->serial = nextSerial++;
    r->collider = &c;
    r->layers = &layers;
    BuildShape(*r);
    return r;
  }

  void DeleteCollider(ColliderRecord* r) {
    PurgeCollider(r);
    const std::size_t i = r->index;
    if (i + 1 != colliders.size()) {
      std::swap(colliders[i], colliders.back());
      colliders[i]->index = i;
    }
    colliders.pop_back();
  }

  // Moves the colliders and riding triggers under `root` to the body each belongs to now.
  void Rehome(GameObject& root, std::vector<BodyRecord*>& dirty) {
    for (Collider* c : root.GetComponentsInChildren<Collider>(true)) {
      ColliderRecord* r = c->_record;
      if (!r || !r->body) continue;
      Rigidbody* target = TargetBody(*c);
      BodyRecord* b = r->body;
      const bool ok = c->IsTrigger() ? b->rb == target : (target ? b == target->_record : !b->rb);
      if (ok) continue;
      Detach(*r, dirty);
      Attach(*r, dirty);
    }
  }

  // --- Poses ----------------------------------------------------------------------

  static constexpr float kTeleport = 2.0f;

  // A level's walls and scenery stand still: a static body is synced again only when a local
  // placement on its way to the root, or its object's layer, is not what it was synced from.
  // Those are all its world placement, scale and shear are computed from, so skipping the sync
  // then changes nothing, and it costs a few comparisons instead of the world matrices.
  static bool PlacedAsBefore(const BodyRecord& b) {
    if (!b.placed || b.owner->Layer() != b.placedLayer) return false;
    std::size_t i = 0;
    for (const Transform* t = &b.owner->transform(); t; t = t->Parent(), ++i)
      if (i == b.placedFrom.size() || !(b.placedFrom[i] == LocalPlacement{t->LocalPosition(), t->LocalRotation(), t->LocalScale()}))
        return false;
    return i == b.placedFrom.size();
  }

  static void NotePlacement(BodyRecord& b) {
    b.placedFrom.clear();
    for (const Transform* t = &b.owner->transform(); t; t = t->Parent())
      b.placedFrom.push_back({t->LocalPosition(), t->LocalRotation(), t->LocalScale()});
    b.placedLayer = b.owner->Layer();
    b.placed = true;
  }

  // Takes placements from transforms; bodies whose shape must be rebuilt go to `dirty`.
  void SyncIn(BodyRecord& b, float dt, std::vector<BodyRecord*>& dirty) {
    if (b.kind == BodyKind::Static && PlacedAsBefore(b)) return;
    const Transform& t = b.owner->transform();
    const glm::vec3 pos = t.Position();
    const glm::quat rot = t.Rotation();
    bool moved = false;
    if (pos != b.pos || rot != b.rot) {
      // A kinematic body pushes others with the speed it was moved at; a jump of more than
      // kTeleport in one step is a teleport and pushes nothing.
      const glm::vec3 d = pos - b.pos;
      if (b.kind == BodyKind::Kinematic && b.rigid && dt > 0)
        b.rigid->setLinearVelocity(glm::dot(d, d) < kTeleport * kTeleport ? ToBt(d / dt) : btVector3(0, 0, 0));
      b.pos = pos;
      b.rot = rot;
      const btTransform wt = ToBt(pos, rot) * b.offset;
      b.object->setWorldTransform(wt);
      b.object->setInterpolationWorldTransform(wt);
      moved = true;
    } else if (b.kind == BodyKind::Kinematic && b.rigid) {
      b.rigid->setLinearVelocity(btVector3(0, 0, 0));
    }
    bool childMoved = false;
    for (ColliderRecord* r : b.colliders) {
      Collider& c = *r->collider;
      if ((!r->sheared && c.gameObject().Layer() != r->layer) || ScaleChanged(*r)) {
        dirty.push_back(&b);
        return;
      }
      if (!r->sheared && !r->onOwner && b.compound) {
        const glm::quat inv = glm::inverse(rot);
        const glm::vec3 relPos = inv * (c.transform().Position() - pos);
        const glm::quat relRot = glm::normalize(inv * c.transform().Rotation());
        if (relPos != r->relPos || relRot != r->relRot) {
          b.compound->updateChildTransform(r->child, ChildTransform(*r, b), false);
          childMoved = true;
        }
      }
    }
    if (childMoved) b.compound->recalculateLocalAabb();
    if (b.kind == BodyKind::Static) {
      if (moved || childMoved) world.updateSingleAabb(b.object.get());
      NotePlacement(b);
    }
    if (b.kind == BodyKind::Dynamic && b.rb && b.rb->_constraints != RigidbodyConstraints::None) {
      b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * ToBt(ConstraintFactor(b.rb->_constraints, false)));
      b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * ToBt(ConstraintFactor(b.rb->_constraints, true)));
    }
  }

  void WriteBack(BodyRecord& b) {
    const btTransform& wt = b.rigid->getWorldTransform();
    Transform& t = b.owner->transform();
    t.SetPosition(ToGlm(wt.getOrigin()));
    t.SetRotation(ToGlm(wt.getRotation()));
    b.pos = t.Position();
    b.rot = t.Rotation();
  }

  // --- Sweeping small fast spheres --------------------------------------------------
  //
  // A small sphere flying free (fast, touching nothing) leaves the library's world: we move it
  // ourselves and sweep its path against the world, which costs far less than the library's
  // broadphase updates for every bullet every step. At its first touch it goes back in, at the
  // point of contact, and the library takes over the response.

  static bool Fast(const BodyRecord& b, float dt) {
    const float travel = b.rigid->getLinearVelocity().length() * dt;
    return travel > b.sweepRadius * kFastTravelOfRadius;
  }

  void Detach(BodyRecord& b) {
    world.removeRigidBody(b.rigid);
    b.inWorld = false;
    b.detached = true;
  }

  void Reattach(BodyRecord& b) {
    world.addRigidBody(b.rigid, static_cast<int>(b.group), static_cast<int>(b.mask));
    world.updateSingleAabb(b.rigid);
    b.inWorld = true;
    b.detached = false;
  }

  struct Candidates : btBroadphaseAabbCallback {
    BodyRecord* self = nullptr;
    std::vector<BodyRecord*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
      BodyRecord* b = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      // Swept spheres meet each other in MeetSpheres.
      if (!b || b == self || !b->inWorld || (b->sweep && self->detached)) return true;
      if ((static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & self->mask) &&
          (static_cast<std::uint32_t>(proxy->m_collisionFilterMask) & self->group) && WantPair(*self, *b))
        out->push_back(b);
      return true;
    }
  };
  std::vector<BodyRecord*> candidates;

  static btTransform ChildWorld(const BodyRecord& b, const ColliderRecord& r) {
    const btTransform& wt = b.object->getWorldTransform();
    return b.compound ? wt * b.compound->getChildTransform(r.child) : wt;
  }

  static sweep::Hit SweepShape(const glm::vec3& from, const glm::vec3& delta, float radius, const btCollisionShape* s,
                               const btTransform& t) {
    const glm::vec3 c = ToGlm(t.getOrigin());
    switch (s->getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE:
        return sweep::SphereVsSphere(from, delta, radius, c, static_cast<const btSphereShape*>(s)->getRadius());
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(s);
        const glm::vec3 axis = ToGlm(t.getBasis().getColumn(cap->getUpAxis())) * cap->getHalfHeight();
        return sweep::SphereVsCapsule(from, delta, radius, c - axis, c + axis, cap->getRadius());
      }
      case BOX_SHAPE_PROXYTYPE: {
        const btMatrix3x3& m = t.getBasis();
        const glm::mat3 rot(ToGlm(m.getColumn(0)), ToGlm(m.getColumn(1)), ToGlm(m.getColumn(2)));
        return sweep::SphereVsBox(from, delta, radius, c, rot,
                                  ToGlm(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin()));
      }
      default:
        return {};
    }
  }

  // Where a sphere at p already touches the shape: the nearest point of its surface and the
  // normal toward the sphere. No hit when they are apart.
  static sweep::Hit Touching(const glm::vec3& p, float radius, const btCollisionShape* s, const btTransform& t) {
    sweep::Hit h;
    const glm::vec3 c = ToGlm(t.getOrigin());
    auto around = [&](const glm::vec3& q, float reach, const glm::vec3& fallback) {
      const glm::vec3 d = p - q;
      if (!(glm::dot(d, d) < reach * reach)) return;
      h.hit = true;
      h.normal = sweep::detail::SafeNormal(d, fallback);
      h.point = q + h.normal * (reach - radius);
    };
    switch (s->getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE:
        around(c, radius + static_cast<const btSphereShape*>(s)->getRadius(), {0, 1, 0});
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        auto* cap = static_cast<const btCapsuleShape*>(s);
        const glm::vec3 axis = ToGlm(t.getBasis().getColumn(cap->getUpAxis())) * cap->getHalfHeight();
        const glm::vec3 q = sweep::detail::ClosestOnSegment(p, c - axis, c + axis);
        around(q, radius + cap->getRadius(), sweep::detail::SafeNormal(glm::cross(axis, {0, 0, 1}), {1, 0, 0}));
        break;
      }
      case BOX_SHAPE_PROXYTYPE: {
        const btMatrix3x3& m = t.getBasis();
        const glm::mat3 rot(ToGlm(m.getColumn(0)), ToGlm(m.getColumn(1)), ToGlm(m.getColumn(2)));
        const glm::vec3 half = ToGlm(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin());
        const glm::vec3 local = glm::transpose(rot) * (p - c);
        const glm::vec3 q = glm::clamp(local, -half, half);
        if (q != local) {
          if (glm::dot(local - q, local - q) < radius * radius) {
            h.hit = true;
            h.normal = rot * glm::normalize(local - q);
            h.point = c + rot * q;
          }
          break;
        }
        // The centre is inside: out through the nearest face.
        int axis = 0;
        for (int i = 1; i < 3; ++i)
          if (half[i] - std::abs(local[i]) < half[axis] - std::abs(local[axis])) axis = i;
        glm::vec3 n(0), face = local;
        n[axis] = local[axis] < 0 ? -1.0f : 1.0f;
        face[axis] = n[axis] * half[axis];
        h.hit = true;
        h.normal = rot * n;
        h.point = c + rot * face;
        break;
      }
      default:
        break;
    }
    return h;
  }

  // One swept sphere's path this step and its first touch so far.
  struct Swept {
    BodyRecord* body = nullptr;
    glm::vec3 from{0}, delta{0};
    float t = 1;                    // where it stops, as a fraction of delta
    ColliderRecord* hit = nullptr;  // the collider it stops at, unless it met a sphere
    bool met = false;               // stopped by another swept sphere
    sweep::Hit at;
    std::size_t triggersBegin = 0, triggersEnd = 0;  // in triggerCandidates
  };
  std::vector<Swept> swept;
  std::vector<BodyRecord*> triggerCandidates;

  // Tests the path the sphere took this step (from stepStart to where it is now) for its first
  // touch. A sphere that flew outside the library's world also checks where it started: it may
  // have been spawned inside a collider, or a collider moved onto it.
  void SweepPath(BodyRecord& b) {
    const glm::vec3 from = ToGlm(b.stepStart);
    const glm::vec3 delta = ToGlm(b.rigid->getWorldTransform().getOrigin()) - from;
    const float shortest = b.sweepRadius * kFastTravelOfRadius;
    const bool longPath = glm::dot(delta, delta) > shortest * shortest;
    Swept s;
    s.body = &b;
    s.from = from;
    s.delta = delta;
    s.triggersBegin = s.triggersEnd = triggerCandidates.size();
    if (!longPath && !b.detached) {
      swept.push_back(s);  // the library has its other contacts; free-flying spheres may still meet it
      return;
    }
    candidates.clear();
    Candidates q;
    q.self = &b;
    q.out = &candidates;
    const glm::vec3 r(b.sweepRadius + kSweepMargin);
    broadphase.aabbTest(ToBt(glm::min(from, from + delta) - r), ToBt(glm::max(from, from + delta) + r), q);
    const ColliderRecord* self = b.shapeRecs[0];
    for (BodyRecord* other : candidates) {
      if (other->trigger) {
        if (b.detached) triggerCandidates.push_back(other);
        continue;
      }
      for (ColliderRecord* rec : other->shapeRecs) {
        if (!layers.Collides(self->layer, rec->layer)) continue;
        sweep::Hit h;
        if (b.detached) {
          h = Touching(from, b.sweepRadius, rec->shape.get(), ChildWorld(*other, *rec));
          h.t = 0;
        }
        if (!h.hit && longPath) h = SweepShape(from, delta, b.sweepRadius, rec->shape.get(), ChildWorld(*other, *rec));
        if (h.hit && (h.t < s.t || !s.hit)) {
          s.t = h.t;
          s.hit = rec;
          s.at = h;
        }
      }
    }
    s.triggersEnd = triggerCandidates.size();
    swept.push_back(s);
  }

  // Swept spheres against each other, where the library sees at most one of them: the earliest
  // meetings first, each sphere stopping at its first.
  struct Meeting {
    float t;
    std::size_t a, b;
  };
  std::vector<std::size_t> order;  // scratch, reused
  std::vector<Meeting> meetings;
  void MeetSpheres() {
    std::uint32_t present = 0;
    for (const Swept& s : swept) present |= 1u << s.body->shapeRecs[0]->layer;
    bool any = false;
    for (std::int32_t l = 0; l < 32 && !any; ++l)
      if (present & (1u << l)) any = (layers.masks[static_cast<std::size_t>(l)] & present) != 0;
    if (!any) return;
    // Sweep and prune along x over the swept boxes.
    order.resize(swept.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto lo = [&](std::size_t i) {
      return std::min(swept[i].from.x, swept[i].from.x + swept[i].delta.x) - swept[i].body->sweepRadius;
    };
    auto hi = [&](std::size_t i) {
      return std::max(swept[i].from.x, swept[i].from.x + swept[i].delta.x) + swept[i].body->sweepRadius;
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo(a) < lo(b); });
    meetings.clear();
    for (std::size_t x = 0; x < order.size(); ++x) {
      const Swept& a = swept[order[x]];
      for (std::size_t y = x + 1; y < order.size() && lo(order[y]) <= hi(order[x]); ++y) {
        const Swept& b = swept[order[y]];
        if (!a.body->detached && !b.body->detached) continue;  // the library has them both
        if (!layers.Collides(a.body->shapeRecs[0]->layer, b.body->shapeRecs[0]->layer) || !WantPair(*a.body, *b.body)) continue;
        const float reach = a.body->sweepRadius + b.body->sweepRadius;
        const glm::vec3 rel = a.from - b.from;
        float t = glm::dot(rel, rel) < reach * reach ? 0.0f
                                                     : sweep::detail::PointVsBall(rel, a.delta - b.delta, glm::vec3(0), reach);
        if (t >= 0 && t <= std::min(a.t, b.t)) meetings.push_back({t, order[x], order[y]});
      }
    }
    std::sort(meetings.begin(), meetings.end(), [](const Meeting& m, const Meeting& n) { return m.t < n.t; });
    for (const Meeting& mt : meetings) {
      Swept& a = swept[mt.a];
      Swept& b = swept[mt.b];
      if (a.met || b.met || mt.t > a.t || mt.t > b.t) continue;
      const glm::vec3 pa = a.from + a.delta * mt.t, pb = b.from + b.delta * mt.t;
      const glm::vec3 n = sweep::detail::SafeNormal(pa - pb, {0, 1, 0});
      a.t = b.t = mt.t;
      a.hit = b.hit = nullptr;
      a.met = b.met = true;
      contacts.AddPoint(a.body, b.body, a.body->shapeRecs[0], b.body->shapeRecs[0], pb + n * b.body->sweepRadius, n, 0.0f);
      a.body->lastContactStep = b.body->lastContactStep = stepIndex;
    }
  }

  // Stops each swept sphere at its first touch and reports that contact; a free-flying one also
  // gets the triggers its path touched, and goes back into the library's world once it touched.
  void FinishSweep(const Swept& s) {
    BodyRecord& b = *s.body;
    ColliderRecord* self = b.shapeRecs[0];
    const bool stopped = s.hit || s.met;
    glm::vec3 end = s.from + s.delta;
    if (stopped) {
      end = s.from + s.delta * s.t;
      btTransform wt = b.rigid->getWorldTransform();
      wt.setOrigin(ToBt(end));
      b.rigid->setWorldTransform(wt);
      b.rigid->setInterpolationWorldTransform(wt);
    }
    if (s.hit) {
      contacts.AddPoint(&b, s.hit->body, self, s.hit, s.at.point, s.at.normal, 0.0f);
      b.lastContactStep = s.hit->body->lastContactStep = stepIndex;  // stays in the library's hands while touching
    }
    if (!b.detached) return;
    const glm::vec3 path = end - s.from;
    for (std::size_t i = s.triggersBegin; i < s.triggersEnd; ++i) {
      ColliderRecord* rec = triggerCandidates[i]->shapeRecs[0];
      if (!layers.Collides(self->layer, rec->layer)) continue;
      const btTransform t = ChildWorld(*triggerCandidates[i], *rec);
      // Overlapping where the step ends, or crossed on the way (a zone thinner than a step).
      if (Touching(end, b.sweepRadius, rec->shape.get(), t).hit || SweepShape(s.from, path, b.sweepRadius, rec->shape.get(), t).hit)
        contacts.AddTrigger(self, rec);
    }
    if (stopped) Reattach(b);
  }

  // Our own step for a free-flying sphere, as the library would take it.
  void Integrate(BodyRecord& b, float dt) {
    btRigidBody& rb = *b.rigid;
    btVector3 v = rb.getLinearVelocity() + rb.getGravity() * dt;
    v *= btPow(btScalar(1) - rb.getLinearDamping(), dt);
    btVector3 w = rb.getAngularVelocity() * btPow(btScalar(1) - rb.getAngularDamping(), dt);
    v *= rb.getLinearFactor();
    w *= rb.getAngularFactor();
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    btTransform next;
    btTransformUtil::integrateTransform(rb.getWorldTransform(), v, w, dt, next);
    rb.setWorldTransform(next);
    rb.setInterpolationWorldTransform(next);
  }

  // A free-flying sphere on the ray, for raycasts (the library no longer sees it).
  bool RayVsDetached(const glm::vec3& origin, const glm::vec3& dir, float dist, std::uint32_t mask, float& bestT,
                     ColliderRecord*& bestRec, glm::vec3& point, glm::vec3& normal) const {
    bool found = false;
    for (const auto& bp : bodies) {
      const BodyRecord& b = *bp;
      if (!b.detached || !(mask & (1u << b.shapeRecs[0]->layer)) || Withdrawn(*b.shapeRecs[0]->collider)) continue;
      const glm::vec3 c = ToGlm(b.rigid->getWorldTransform().getOrigin());
      const float t = sweep::detail::PointVsBall(origin, dir * dist, c, b.sweepRadius);
      if (t >= 0 && t < bestT) {
        bestT = t;
        bestRec = b.shapeRecs[0];
        point = origin + dir * (dist * t);
        normal = glm::normalize(point - c);
        found = true;
      }
    }
    return found;
  }

  // --- The step's phases ------------------------------------------------------------

  // Objects destroyed in an earlier step leave the simulation now; their calls have run.
  void RetireDestroyed() {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      BodyRecord& b = *bodies[i];
      if (b.parked) continue;
      if (Doomed(*b.owner)) {
        b.parked = true;
        Rebuild(b);
        PurgeBody(&b);
        for (ColliderRecord* r : b.colliders) PurgeCollider(r);
        continue;
      }
      for (ColliderRecord* r : b.colliders)
        if (!r->onOwner && Doomed(r->collider->gameObject())) stepDirty.push_back(&b);
    }
    for (BodyRecord* b : stepDirty) {
      // Colliders on destroyed children leave their bodies.
      gone.clear();
      for (ColliderRecord* r : b->colliders)
        if (!r->onOwner && Doomed(r->collider->gameObject())) gone.push_back(r);
      for (ColliderRecord* r : gone) {
        std::erase(b->colliders, r);
        r->body = nullptr;
        PurgeCollider(r);
      }
    }
    Flush(stepDirty);
  }

  void SyncFromTransforms(float dt) {
    for (auto& bp : bodies) {
      BodyRecord& b = *bp;
      if (!b.inWorld && !b.detached) continue;
      SyncIn(b, dt, stepDirty);
    }
    Flush(stepDirty);
  }

  // Notes each body's velocity for the contacts' relative velocity, and takes small fast
  // spheres out of the library's world (or puts slow ones back).
  void PrepareSweeps(float dt) {
    for (auto& bp : bodies) {
      BodyRecord& b = *bp;
      if (b.rigid && b.kind != BodyKind::Static) b.velocityBefore = ToGlm(b.rigid->getLinearVelocity());
      if (!b.sweep || (!b.inWorld && !b.detached)) continue;
      b.stepStart = b.rigid->getWorldTransform().getOrigin();
      const bool fast = Fast(b, dt);
      if (b.inWorld && fast && b.lastContactStep + 1 < stepIndex)
        Detach(b);
      else if (b.detached && !fast)
        Reattach(b);
    }
  }

  // The library's contacts, then our own sweeps of the small fast spheres.
  void CollectContacts(float dt) {
    contacts.Gather(dispatcher, stepIndex);
    swept.clear();
    triggerCandidates.clear();
    for (auto& bp : bodies) {
      BodyRecord& b = *bp;
      if ((!b.inWorld && !b.detached) || b.kind != BodyKind::Dynamic) continue;
      if (b.detached) Integrate(b, dt);
      if (b.sweep) SweepPath(b);
    }
    MeetSpheres();
    for (const Swept& s : swept) FinishSweep(s);
  }

  void WriteBackDynamic() {
    for (auto& bp : bodies) {
      BodyRecord& b = *bp;
      if ((b.inWorld || b.detached) && b.kind == BodyKind::Dynamic) WriteBack(b);
    }
  }

  // Scratch of the step, kept so that a steady step allocates nothing.
  std::vector<BodyRecord*> stepDirty;  // bodies to rebuild
  std::vector<ColliderRecord*> gone;
  std::vector<Collider*> withdrawnColliders;
  std::vector<Rigidbody*> withdrawnBodies;
};

// --- PhysicsWorld -------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : _impl(std::make_unique<Impl>()) {}

PhysicsWorld::PhysicsWorld(const PhysicsLayers& layers) : PhysicsWorld() { _impl->layers = layers; }

PhysicsWorld::~PhysicsWorld() {
  for (auto& r : _impl->colliders) {
    r->collider->_record = nullptr;
    r->collider->_physics = nullptr;
  }
  for (auto& b : _impl->bodies) {
    if (b->rb && !b->trigger) {
      b->rb->_record = nullptr;
      b->rb->_physics = nullptr;
    }
    _impl->RemoveFromWorld(*b);
  }
}

glm::vec3 PhysicsWorld::Gravity() const { return _impl->gravity; }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  _impl->gravity = g;
  _impl->world.setGravity(ToBt(g));
  for (auto& b : _impl->bodies) _impl->ApplyProperties(*b);
}

const PhysicsLayers& PhysicsWorld::Layers() const { return _impl->layers; }

void PhysicsWorld::SetLayers(const PhysicsLayers& layers) {
  _impl->layers = layers;
  std::vector<BodyRecord*> dirty;
  for (auto& b : _impl->bodies) dirty.push_back(b.get());
  _impl->Flush(dirty);
}

std::size_t PhysicsWorld::ObjectCount() const { return static_cast<std::size_t>(_impl->world.getNumCollisionObjects()); }

void PhysicsWorld::AddCollider(Collider& c) {
  if (c._record) return;
  ColliderRecord* r = _impl->NewCollider(c);
  c._record = r;
  std::vector<BodyRecord*> dirty;
  _impl->Attach(*r, dirty);
  _impl->Flush(dirty);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  ColliderRecord* r = c._record;
  if (!r) return;
  std::vector<BodyRecord*> dirty;
  _impl->Detach(*r, dirty);
  c._record = nullptr;
  _impl->DeleteCollider(r);
  _impl->Flush(dirty);
}

void PhysicsWorld::RebuildCollider(Collider& c) {
  ColliderRecord* r = c._record;
  if (!r) return;
  r->needsShape = true;
  std::vector<BodyRecord*> dirty;
  if (!r->body) return;  // parked
  const bool standalone = !r->body->rb || r->body->trigger;
  if (standalone || c.IsTrigger()) {
    // The trigger flag decides between a body of its own and a share of a compound.
    _impl->Detach(*r, dirty);
    _impl->Attach(*r, dirty);
  } else {
    dirty.push_back(r->body);
  }
  _impl->Flush(dirty);
}

void PhysicsWorld::AddRigidbody(Rigidbody& rb) {
  if (rb._record) return;
  BodyRecord* b = _impl->NewBody();
  b->rb = &rb;
  b->owner = &rb.gameObject();
  rb._record = b;
  std::vector<BodyRecord*> dirty{b};
  _impl->Rehome(rb.gameObject(), dirty);
  _impl->Flush(dirty);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody& rb) {
  BodyRecord* b = rb._record;
  if (!b) return;
  if (b->rigid && (b->inWorld || b->detached) && b->kind == BodyKind::Dynamic) {
    rb._velocity = ToGlm(b->rigid->getLinearVelocity());
    rb._angularVelocity = ToGlm(b->rigid->getAngularVelocity());
  }
  rb._record = nullptr;
  std::vector<BodyRecord*> dirty;
  // Its colliders and riding triggers go to the next body up, or become static.
  std::vector<ColliderRecord*> members = b->colliders;
  for (BodyRecord* rider : b->riders) members.push_back(rider->colliders.front());
  b->riders.clear();
  for (ColliderRecord* r : members) {
    _impl->Detach(*r, dirty);
    _impl->Attach(*r, dirty);
  }
  std::erase(dirty, b);
  _impl->DeleteBody(b);
  _impl->Flush(dirty);
}

void PhysicsWorld::OnHierarchyChanged(World&, Transform& moved) {
  std::vector<BodyRecord*> dirty;
  _impl->Rehome(moved.gameObject(), dirty);
  _impl->Flush(dirty);
}

void PhysicsWorld::RigidbodyModeChanged(Rigidbody& rb) {
  if (rb._record) _impl->Rebuild(*rb._record);
}

void PhysicsWorld::RigidbodyPropertiesChanged(Rigidbody& rb) {
  if (rb._record) _impl->ApplyProperties(*rb._record);
}

glm::vec3 PhysicsWorld::BodyVelocity(const Rigidbody& rb, bool angular) const {
  BodyRecord* b = rb._record;
  if (!b->rigid || !(b->inWorld || b->detached) || b->kind != BodyKind::Dynamic)
    return angular ? rb._angularVelocity : rb._velocity;
  return ToGlm(angular ? b->rigid->getAngularVelocity() : b->rigid->getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(Rigidbody& rb, const glm::vec3& v, bool angular) {
  BodyRecord* b = rb._record;
  if (!b->rigid || b->kind != BodyKind::Dynamic) return;
  const glm::vec3 masked = v * ConstraintFactor(rb._constraints, angular);
  if (angular)
    b->rigid->setAngularVelocity(ToBt(masked));
  else
    b->rigid->setLinearVelocity(ToBt(masked));
}

void PhysicsWorld::WithdrawDestroyed() {
  Impl& m = *_impl;
  // Gathered first: removing one may rebuild or delete the records of others.
  m.withdrawnColliders.clear();
  m.withdrawnBodies.clear();
  for (auto& r : m.colliders)
    if (!Listed(*r->collider)) m.withdrawnColliders.push_back(r->collider);
  for (auto& b : m.bodies)
    if (b->rb && !b->trigger && !Listed(*b->rb)) m.withdrawnBodies.push_back(b->rb);
  for (Collider* c : m.withdrawnColliders) RemoveCollider(*c);
  for (Rigidbody* rb : m.withdrawnBodies) RemoveRigidbody(*rb);
}

void PhysicsWorld::JoinExisting(World& world) {
  // Components enabled before this system was added join now.
  _impl->scanned = true;
  for (GameObject* root : world.RootObjects()) {
    for (Rigidbody* rb : root->GetComponentsInChildren<Rigidbody>())
      if (rb->IsActiveAndEnabled() && !rb->_record) {
        rb->_physics = this;
        AddRigidbody(*rb);
      }
    for (Collider* c : root->GetComponentsInChildren<Collider>())
      if (c->IsActiveAndEnabled() && !c->_record) {
        c->_physics = this;
        AddCollider(*c);
      }
  }
}

void PhysicsWorld::OnPhysicsStep(World& world, float dt) {
  Impl& m = *_impl;
  if (!m.scanned) JoinExisting(world);
  m.RetireDestroyed();
  ++m.stepIndex;
  m.SyncFromTransforms(dt);
  m.PrepareSweeps(dt);
  m.world.stepSimulation(dt, 0, dt);
  m.CollectContacts(dt);
  m.WriteBackDynamic();
  // What the calls passed to Destroy leaves the physics now, not at the end of the frame.
  if (m.contacts.Report()) WithdrawDestroyed();
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit,
                           std::uint32_t layerMask, bool hitTriggers) const {
  const float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0) || std::isnan(maxDistance)) return false;
  const float dist = std::isfinite(maxDistance) ? maxDistance : kFarRay;
  const glm::vec3 dir = direction / len;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);

  struct Callback : btCollisionWorld::ClosestRayResultCallback {
    Callback(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    std::uint32_t mask = 0;
    bool triggers = false;
    ColliderRecord* rec = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      BodyRecord* body = BodyOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
      return body && (triggers || !body->trigger) && (body->group & mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      BodyRecord* body = BodyOf(r.m_collisionObject);
      const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderRecord* c = body ? ColliderAt(*body, child) : nullptr;
      if (!c || !(mask & (1u << c->layer)) || Withdrawn(*c->collider)) return m_closestHitFraction;
      rec = c;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } cb(from, to);
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  _impl->world.rayTest(from, to, cb);
  float t = cb.hasHit() && cb.rec ? cb.m_closestHitFraction : 2.0f;
  ColliderRecord* rec = t <= 1 ? cb.rec : nullptr;
  glm::vec3 point = ToGlm(cb.m_hitPointWorld), normal = ToGlm(cb.m_hitNormalWorld);
  _impl->RayVsDetached(origin, dir, dist, layerMask, t, rec, point, normal);
  if (!rec) return false;
  if (hit) {
    hit->point = point;
    hit->normal = glm::normalize(normal);
    hit->distance = t * dist;
    hit->collider = rec->collider;
    hit->rigidbody = rec->collider->AttachedRigidbody();
  }
  return true;
}

Rigidbody* Collider::AttachedRigidbody() const {
  if (!_record || !_record->body) return nullptr;
  return _record->body->rb;
}

}  // namespace engine
