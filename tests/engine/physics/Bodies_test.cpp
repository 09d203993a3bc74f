#include <functional>

#include "engine/core/Reflection.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, GravitySwitchedOnMidFlight) {
  // A fast sphere (flying free) and a slow box: both paths through the step.
  GameObject& fast = Bullet({0, 10, 0}, {20, 0, 0});
  GameObject& slow = Make("slow", {0, 10, 10});
  Add<BoxCollider>(slow);
  Rigidbody& slowBody = Body(slow, false);
  slowBody.SetVelocity({1, 0, 0});
  Rigidbody& fastBody = *fast.GetComponent<Rigidbody>();

  world.Frames(10);
  for (GameObject* g : {&fast, &slow}) EXPECT_FLOAT_EQ(g->transform().Position().y, 10);
  EXPECT_NEAR(fast.transform().Position().x, 4, 1e-3f);
  EXPECT_NEAR(slow.transform().Position().x, 0.2f, 1e-3f);

  fastBody.SetUseGravity(true);
  slowBody.SetUseGravity(true);
  world.Frames(50);  // one second of falling
  for (Rigidbody* rb : {&fastBody, &slowBody}) {
    EXPECT_NEAR(rb->Velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(rb->transform().Position().y, 10 - 0.5f * 9.81f, 0.15f);
  }
  EXPECT_NEAR(fastBody.Velocity().x, 20, 1e-3f);
}

TEST_F(BodyTest, FrozenConstraintsHoldTheBodyStillUntilCleared) {
  GameObject& g = Make("enemy", {0, 5, 0});
  Add<CapsuleCollider>(g);
  Rigidbody& rb = Body(g, false, true);
  rb.SetConstraints(RigidbodyConstraints::FreezeAll);
  rb.SetVelocity({3, 3, 3});
  rb.SetAngularVelocity({1, 2, 3});
  const glm::quat rot = g.transform().Rotation();
  world.Frames(25);
  EXPECT_EQ(g.transform().Position(), glm::vec3(0, 5, 0));
  EXPECT_EQ(g.transform().Rotation(), rot);
  EXPECT_EQ(rb.Velocity(), glm::vec3(0));

  // A hit while frozen does not move it either.
  Bullet({0, 5, -3}, {0, 0, 50});
  world.Frames(10);
  EXPECT_EQ(g.transform().Position(), glm::vec3(0, 5, 0));

  // Frozen on one axis only: it may fall but not slide.
  rb.SetConstraints(RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
  rb.SetVelocity({5, 0, 0});
  world.Frames(25);
  EXPECT_FLOAT_EQ(g.transform().Position().x, 0);
  EXPECT_LT(g.transform().Position().y, 4);

  rb.SetConstraints(RigidbodyConstraints::None);
  rb.SetVelocity({5, 0, 0});
  world.Frames(5);
  EXPECT_GT(g.transform().Position().x, 0.3f);
}

TEST_F(BodyTest, KinematicFollowsItsTransformAndDynamicWritesBack) {
  GameObject& k = Make("kinematic", {0, 0, 0});
  Add<BoxCollider>(k);
  Body(k, true, true);
  world.Frames(10);
  EXPECT_EQ(k.transform().Position(), glm::vec3(0));  // gravity does not move it
  k.transform().SetPosition({1, 2, 3});
  world.Frame();
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({1, 2, -5}, {0, 0, 1}, 10, &hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

  // A dynamic body on a moved parent is placed in world space and written back as such.
  GameObject& parent = Make("parent", {10, 0, 0});
  GameObject& child = Make("child", {0, 5, 0}, &parent.transform());
  Add<SphereCollider>(child);
  Body(child, false, true);
  world.Frames(25);
  EXPECT_NEAR(child.transform().Position().x, 10, 1e-4f);
  EXPECT_LT(child.transform().Position().y, 4);
}

TEST_F(BodyTest, KinematicBodyMovedByItsTransformPushesADynamicOne) {
  GameObject& crate = Make("crate", {0, 0, 0});
  Add<BoxCollider>(crate);
  Body(crate, false);
  Recorder& crateLog = Record(crate);
  GameObject& pusher = Make("pusher", {-1.2f, 0, 0});
  Add<BoxCollider>(pusher);
  Body(pusher, true);
  Recorder& pusherLog = Record(pusher);
  for (int i = 0; i < 25; ++i) {
    pusher.transform().Translate({0.08f, 0, 0});  // 4 units per second
    world.Frame();
  }
  EXPECT_GT(crate.transform().Position().x, 0.9f);
  EXPECT_NEAR(crate.transform().Position().y, 0, 0.05f);
  ASSERT_EQ(crateLog.collisions.size(), 1u);
  ASSERT_EQ(pusherLog.collisions.size(), 1u);
  EXPECT_EQ(crateLog.collisions[0].gameObject, &pusher);
  EXPECT_EQ(pusherLog.collisions[0].gameObject, &crate);
}

TEST_F(BodyTest, CollidersJoinTheNearestBodyAndLeaveIt) {
  GameObject& root = Make("root", {0, 0, 0});
  GameObject& child = Make("child", {0, 1, 0}, &root.transform());
  GameObject& grandchild = Make("grandchild", {0, 1, 0}, &child.transform());
  auto& a = Add<SphereCollider>(root);
  auto& b = Add<SphereCollider>(grandchild);
  EXPECT_EQ(a.AttachedRigidbody(), nullptr);
  EXPECT_EQ(physics.ObjectCount(), 2u);  // two static colliders

  Rigidbody& rootBody = Body(root, false);
  EXPECT_EQ(a.AttachedRigidbody(), &rootBody);
  EXPECT_EQ(b.AttachedRigidbody(), &rootBody);
  EXPECT_EQ(physics.ObjectCount(), 1u);  // one compound

  Rigidbody& childBody = Body(child, true);
  EXPECT_EQ(b.AttachedRigidbody(), &childBody);
  EXPECT_EQ(physics.ObjectCount(), 2u);

  childBody.SetEnabled(false);
  EXPECT_EQ(b.AttachedRigidbody(), &rootBody);
  rootBody.SetEnabled(false);
  EXPECT_EQ(a.AttachedRigidbody(), nullptr);
  EXPECT_EQ(b.AttachedRigidbody(), nullptr);
  EXPECT_EQ(physics.ObjectCount(), 2u);

  world.Destroy(root);
  world.Frame();
  EXPECT_EQ(physics.ObjectCount(), 0u);
}

// A collider moved under another body (or out of one, or into one) is part of that body at
// once: raycasts and contacts name the new body, and the old one no longer carries the shape.
TEST_F(BodyTest, ReparentedColliderMovesToItsNewBody) {
  enum From { BodyA, NoBody };
  enum To { BodyB, Root };
  struct Case {
    const char* name;
    From from;
    To to;
  } cases[] = {{"to another body", BodyA, BodyB}, {"out of its body", BodyA, Root}, {"into a body", NoBody, BodyB}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const glm::vec3 at(0, 0, 20.0f * static_cast<float>(i));
    GameObject& a = Make("a", at);
    Add<BoxCollider>(a);
    Body(a, true);
    GameObject& b = Make("b", at + glm::vec3(10, 0, 0));
    Add<BoxCollider>(b);
    Rigidbody& bodyB = Body(b, true);
    GameObject& part = Make("part", cases[i].from == BodyA ? glm::vec3(0, 3, 0) : at + glm::vec3(0, 3, 0),
                            cases[i].from == BodyA ? &a.transform() : nullptr);
    auto& box = Add<BoxCollider>(part);
    world.Frame();

    // Under b it takes its local placement there; out to the root it keeps where it is.
    part.transform().SetParent(cases[i].to == BodyB ? &b.transform() : nullptr, cases[i].to == Root);
    Rigidbody* expected = cases[i].to == BodyB ? &bodyB : nullptr;
    EXPECT_EQ(box.AttachedRigidbody(), expected);
    // The old body moves away; the shape must not go with it.
    a.transform().SetPosition(at + glm::vec3(-10, 0, 0));
    world.Frame();

    const glm::vec3 top = part.transform().Position() + glm::vec3(0, 5, 0);
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(top, {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider, &box);
    EXPECT_EQ(hit.rigidbody, expected);
    EXPECT_NEAR(hit.point.y, part.transform().Position().y + 0.5f, 1e-3f);
    ASSERT_TRUE(physics.Raycast(a.transform().Position() + glm::vec3(0, 8, 0), {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider, a.GetComponent<Collider>());

    GameObject& shot = Bullet(part.transform().Position() + glm::vec3(0, 0, -3), {0, 0, 50});
    Recorder& log = Record(shot);
    world.Frames(5);
    ASSERT_EQ(log.collisions.size(), 1u);
    EXPECT_EQ(log.collisions[0].collider, &box);
    EXPECT_EQ(log.collisions[0].rigidbody, expected);
    EXPECT_EQ(log.collisions[0].gameObject, expected ? &b : &part);
  }
}

TEST_F(BodyTest, BoundsFollowShapeScaleAndPlacement) {
  GameObject& head = Make("head", {1, 2, 3});
  head.transform().SetLocalScale({2, 2, 2});
  auto& s = Add<SphereCollider>(head);
  s.SetRadius(0.3f);
  s.SetCenter({0, 0.5f, 0});
  const Bounds b = s.GetBounds();
  EXPECT_NEAR(b.Size().y, 1.2f, 1e-5f);
  EXPECT_NEAR(b.center.y, 3, 1e-5f);

  GameObject& body = Make("body", {0, 0, 0});
  body.transform().SetEulerAngles({0, 0, 90});  // lying along x
  auto& c = Add<CapsuleCollider>(body);
  c.SetRadius(0.5f);
  c.SetHeight(3);
  const Bounds cb = c.GetBounds();
  EXPECT_NEAR(cb.Size().x, 3, 1e-5f);
  EXPECT_NEAR(cb.Size().y, 1, 1e-5f);

  GameObject& crate = Make("crate", {0, 0, 0});
  crate.transform().SetEulerAngles({0, 45, 0});
  auto& box = Add<BoxCollider>(crate);
  EXPECT_NEAR(box.GetBounds().Size().x, std::sqrt(2.0f), 1e-5f);
}

// Still colliders are synced only when something on their way to the root changed: every such
// change still reaches the physics at the next step.
TEST_F(BodyTest, StaticColliderFollowsEveryChangeOnItsWayToTheRoot) {
  GameObject& level = Make("level", {0, 0, 0});
  GameObject& block = Make("block", {0, 0, 0}, &level.transform());
  GameObject& wall = Make("wall", {0, 0, 4}, &block.transform());
  Add<BoxCollider>(wall).SetSize({2, 2, 1});
  GameObject& yard = Make("yard", {0, 0, 10});
  auto nearFace = [&] {
    RaycastHit hit;
    return physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit) ? hit.distance : -1.0f;
  };
  world.Frames(3);
  ASSERT_NEAR(nearFace(), 3.5f, 1e-3f);
  struct Change {
    const char* what;
    std::function<void()> apply;
    float nearFace;  // -1: the ray misses it
  } changes[] = {
      {"the level moved",
       [&] {
         level.transform().SetPosition({0, 0, 2});
       },
       5.5f},
      {"the block moved",
       [&] {
         block.transform().SetLocalPosition({0, 0, 1});
       },
       6.5f},
      // The block at 2 + 2, the wall 2 * 4 beyond it and twice as deep.
      {"the level grew", [&] { level.transform().SetLocalScale(glm::vec3(2)); }, 11.0f},
      {"the block turned round",
       [&] {
         block.transform().SetLocalEulerAngles({0, 180, 0});
       },
       -1.0f},
      {"the wall moved to another parent", [&] { wall.transform().SetParent(&yard.transform(), false); }, 13.5f},
      {"nothing changed", [] {}, 13.5f},
      {"the wall left the ray's layers", [&] { wall.SetLayer(PhysicsLayers::kIgnoreRaycast); }, -1.0f},
  };
  for (const Change& c : changes) {
    c.apply();
    world.Frame();
    EXPECT_NEAR(nearFace(), c.nearFace, 1e-3f) << c.what;
  }
}

// A collider turned under a parent scaled unevenly takes the parent's scale along the world
// axes the parent scales: bounds, raycasts and contacts all agree with the transform.
TEST_F(BodyTest, RotatedColliderUnderUnevenlyScaledParentIsScaledAlongTheParentsAxes) {
  struct Case {
    const char* name;
    glm::vec3 parentScale;
    bool capsule;
    glm::vec3 extents;  // expected world half sizes
  } cases[] = {
      // A unit box turned a quarter about z under a parent 4 tall: 1 wide, 4 tall.
      {"box", {1, 4, 1}, false, {0.5f, 2, 0.5f}},
      // A capsule along its y (2 long, radius 0.25) turned to lie along x, under a parent 3 tall:
      // 2 long along x, its round side scaled by up to 3.
      {"capsule", {1, 3, 1}, true, {1, 0.75f, 0.75f}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const glm::vec3 at(0, 0, 20.0f * static_cast<float>(i));
    GameObject& parent = Make("parent", at);
    parent.transform().SetLocalScale(cases[i].parentScale);
    GameObject& child = Make("child", {0, 0, 0}, &parent.transform());
    child.transform().SetLocalEulerAngles({0, 0, 90});
    Collider* c = nullptr;
    if (cases[i].capsule) {
      auto& cap = Add<CapsuleCollider>(child);
      cap.SetRadius(0.25f);
      cap.SetHeight(2);
      c = &cap;
    } else {
      c = &Add<BoxCollider>(child);
    }
    const Bounds b = c->GetBounds();
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(b.extents[k], cases[i].extents[k], 1e-4f) << "axis " << k;
    }
    world.Frame();
    // Rays along z just inside and just outside each side of the bounds.
    for (int axis = 0; axis < 2; ++axis)
      for (float f : {0.9f, 1.1f}) {
        glm::vec3 from = at + glm::vec3(0, 0, -5);
        from[axis] += cases[i].extents[axis] * f;
        RaycastHit hit;
        const bool hits = physics.Raycast(from, {0, 0, 1}, 10, &hit);
        EXPECT_EQ(hits, f < 1) << "axis " << axis << " at " << f;
        if (hits) {
          EXPECT_EQ(hit.collider, c);
        }
      }
  }
}

// A collider turned off its parent's scaled axes is sheared: it is left out of the physics with
// an error naming it, and comes back once its placement is no longer sheared.
TEST_F(BodyTest, ShearedColliderIsRefusedWithAClearErrorUntilUnsheared) {
  testing_support::LogCapture log;
  GameObject& parent = Make("parent", {0, 0, 0});
  parent.transform().SetLocalScale({1, 4, 1});
  GameObject& child = Make("crate", {0, 0, 0}, &parent.transform());
  child.transform().SetLocalEulerAngles({0, 0, 45});
  auto& box = Add<BoxCollider>(child);
  world.Frame();
  EXPECT_TRUE(log.Contains("Box collider on 'crate'"));
  EXPECT_FALSE(physics.Raycast({0, 0, -5}, {0, 0, 1}, 10));
  // The bounds still follow the transform exactly.
  const Bounds b = box.GetBounds();
  EXPECT_NEAR(b.extents.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(b.extents.y, 4 * std::sqrt(0.5f), 1e-4f);

  child.transform().SetLocalEulerAngles({0, 0, 90});
  world.Frame();
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 1.8f, -5}, {0, 0, 1}, 10, &hit));
  EXPECT_EQ(hit.collider, &box);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(BodyTest, ScaleSetAfterCreationResizesTheShape) {
  // A bullet sets its size before its first frame, after its collider joined the world.
  GameObject& g = Make("ball", {0, 0, 5});
  Add<SphereCollider>(g);
  world.Frame();
  g.transform().SetLocalScale({4, 4, 4});
  world.Frame();
  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 10, &hit));
  EXPECT_NEAR(hit.distance, 3, 1e-3f);
}

TEST_F(BodyTest, CopiesCarryTheirPhysicsComponents) {
  RegisterPhysicsComponents();
  GameObject& tmpl = world.CreateTemplate("bullet");
  auto& s = tmpl.AddComponent<SphereCollider>();
  s.SetRadius(0.25f);
  s.SetIsTrigger(true);
  auto& rb = tmpl.AddComponent<Rigidbody>();
  rb.SetMass(2);
  rb.SetConstraints(RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(physics.ObjectCount(), 0u);  // templates never simulate

  GameObject& copy = world.Instantiate(tmpl, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  auto* cs = copy.GetComponent<SphereCollider>();
  auto* crb = copy.GetComponent<Rigidbody>();
  ASSERT_TRUE(cs && crb);
  EXPECT_FLOAT_EQ(cs->Radius(), 0.25f);
  EXPECT_TRUE(cs->IsTrigger());
  EXPECT_FLOAT_EQ(crb->Mass(), 2);
  EXPECT_EQ(crb->Constraints(), RigidbodyConstraints::FreezeRotation);
  EXPECT_TRUE(cs->IsInPhysicsWorld());
  EXPECT_EQ(cs->AttachedRigidbody(), crb);
}

TEST_F(BodyTest, BadValuesAreRefused) {
  GameObject& g = Make("g", {0, 0, 0});
  auto& rb = Body(g, false);
  EXPECT_THROW(rb.SetMass(0), std::invalid_argument);
  EXPECT_THROW(rb.SetMass(-1), std::invalid_argument);
  EXPECT_THROW(rb.SetDrag(1), std::invalid_argument);
  auto& c = Add<CapsuleCollider>(g);
  EXPECT_THROW(c.SetDirection(3), std::out_of_range);
  EXPECT_THROW(c.SetRadius(-1), std::invalid_argument);
  EXPECT_THROW(Add<BoxCollider>(g).SetSize({1, -1, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace physics_test
