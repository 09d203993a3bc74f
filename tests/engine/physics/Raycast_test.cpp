/*
 * Casts rays through small scenes laid out along the z axis and checks which collider is reported
 * and at what distance. Each test builds its objects and runs a frame before its first cast.
 * Expected distances follow from the geometry: an object's centre less its half depth or radius.
 */
#include <limits>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class RaycastTest : public PhysicsTest {};

TEST_F(RaycastTest, HitGivesDistancePointAndColliderAndMissesGiveFalse) {
  // A wall whose near face is 3.5 in front of the origin.
  GameObject& wall = Make("wall", {0, 0, 4});
  auto& box = Add<BoxCollider>(wall);
  box.SetSize({2, 2, 1});
  world.Frame();

  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 10, &hit));
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 3.5f, 1e-3f);
  // The normal points back at the ray's origin, out of the face that was hit.
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.collider, &box);
  // The wall has a collider but no body, so there is none to report.
  EXPECT_EQ(hit.rigidbody, nullptr);
  // The direction need not be of unit length.
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 7}, 10, &hit));
  // Distance is in world units, not in multiples of the direction passed in, which would make it
  // 0.5 here.
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);

  struct Miss {
    glm::vec3 origin, direction;
    float maxDistance;
  } misses[] = {
      {{0, 0, 0}, {0, 0, 1}, 3.4f},  // short of it
      {{0, 0, 0}, {0, 0, -1}, 10},   // the other way
      {{0, 3, 0}, {0, 0, 1}, 10},    // above it
      {{0, 0, 0}, {0, 0, 0}, 10},    // no direction
      {{0, 0, 0}, {0, 0, 1}, 0},     // no distance
  };
  for (const Miss& m : misses) EXPECT_FALSE(physics.Raycast(m.origin, m.direction, m.maxDistance, &hit));
  // An unbounded length is accepted, and the hit argument may be left out when only the answer
  // matters.
  EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity()));
}

// Three boxes stand on one ray with near faces at 1.5, 2.5 and 5.5, so each cast shows by its hit
// which of the nearer ones it passed over.
TEST_F(RaycastTest, LayersTriggersAndSwitchedOffCollidersAreSkipped) {
  GameObject& zone = Make("zone", {0, 0, 2});
  Add<BoxCollider>(zone, true);
  GameObject& ignored = Make("ignored", {0, 0, 3});
  ignored.SetLayer(PhysicsLayers::kIgnoreRaycast);
  Add<BoxCollider>(ignored);
  GameObject& far = Make("far", {0, 0, 6});
  auto& farBox = Add<BoxCollider>(far);
  far.SetLayer(5);
  world.Frame();

  RaycastHit hit;
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.collider, &farBox);
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
  // The last argument lets triggers count, and the zone is the nearest of the three.
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit, kDefaultRaycastLayers, true));
  EXPECT_EQ(&hit.collider->gameObject(), &zone);
  // The mask has one bit per layer. Naming the layer explicitly makes its objects hittable, though
  // the default mask leaves it out.
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit, 1u << PhysicsLayers::kIgnoreRaycast));
  EXPECT_EQ(&hit.collider->gameObject(), &ignored);
  // None of the three boxes is on layer 9, so the ray meets nothing.
  EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit, 1u << 9));

  // Switching off takes effect at once, without a step.
  farBox.SetEnabled(false);
  EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  farBox.SetEnabled(true);
  EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
}

TEST_F(RaycastTest, ReportsTheChildOfACompoundAndAFlyingSphere) {
  GameObject& root = Make("enemy", {0, 0, 5});
  Body(root, true);
  GameObject& bodyObj = Make("body", {0, 0, 0}, &root.transform());
  auto& capsule = Add<CapsuleCollider>(bodyObj);
  GameObject& headObj = Make("head", {0, 1.3f, 0}, &root.transform());
  auto& head = Add<SphereCollider>(headObj);
  head.SetRadius(0.3f);
  world.Frame();

  RaycastHit hit;
  // This ray runs at the height of the head. The hit names the child's own collider, but the body
  // is the one on the root, which is how a caller can tell a head shot from a body shot on the
  // same enemy.
  ASSERT_TRUE(physics.Raycast({0, 1.3f, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.collider, &head);
  EXPECT_EQ(hit.rigidbody, root.GetComponent<Rigidbody>());
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(hit.collider, &capsule);

  // A bullet in flight across the ray, nearer than the enemy.
  GameObject& b = Bullet({-10, 0, 2}, {50, 0, 0});
  // At speed 50 and one step of 0.02 s per frame the bullet moves 1 unit a frame, so ten frames
  // cover the 10 units.
  world.Frames(10);  // now at x = 0
  ASSERT_NEAR(b.transform().Position().x, 0, 1e-3f);
  ASSERT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}, 20, &hit));
  EXPECT_EQ(&hit.collider->gameObject(), &b);
  // The centre is at z = 2 and the radius is 0.1, so the near side is at 1.9.
  EXPECT_NEAR(hit.distance, 1.9f, 1e-3f);
}

}  // namespace
}  // namespace physics_test
