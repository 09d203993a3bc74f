#include <algorithm>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class TriggerTest : public PhysicsTest {};

// A kinematic sphere carried through a static trigger box by its transform, one physics step
// per frame: enter, a stay on every overlapping step (the entering one included), then exit.
TEST_F(TriggerTest, KinematicBodyMovedThroughTriggerGetsEnterStaysExitInOrder) {
  GameObject& zone = Make("zone", {0, 0, 0});
  Add<BoxCollider>(zone, true).SetSize({2, 2, 2});
  Recorder& zoneLog = Record(zone);
  GameObject& mover = Make("mover", {-3.1f, 0, 0});
  Add<SphereCollider>(mover).SetRadius(0.25f);
  Body(mover, true);
  Recorder& moverLog = Record(mover);

  int inside = 0;
  for (int k = 0; k <= 20; ++k) {
    const float x = -3.1f + 0.3f * static_cast<float>(k);
    mover.transform().SetPosition({x, 0, 0});
    if (std::abs(x) < 1.25f) ++inside;
    world.Frame();
  }
  ASSERT_EQ(inside, 8);
  EXPECT_EQ(zoneLog.enters, 1);
  EXPECT_EQ(zoneLog.stays, inside);
  EXPECT_EQ(zoneLog.exits, 1);
  EXPECT_EQ(moverLog.enters, 1);
  EXPECT_EQ(moverLog.stays, inside);
  EXPECT_EQ(moverLog.exits, 1);

  std::vector<std::string> zoneCalls;
  for (auto& line : journal)
    if (line.rfind("zone ", 0) == 0) zoneCalls.push_back(line);
  ASSERT_EQ(zoneCalls.size(), static_cast<std::size_t>(inside + 2));
  EXPECT_EQ(zoneCalls.front(), "zone enter mover");
  EXPECT_EQ(zoneCalls[1], "zone stay mover");
  EXPECT_EQ(zoneCalls.back(), "zone exit mover");
}

// Turns its own trigger off at its first stay, as a zone that acts once per run does.
class OneShotZone : public Recorder {
 public:
  Collider* trigger = nullptr;
  void OnTriggerStay(Collider& o) override {
    Recorder::OnTriggerStay(o);
    trigger->SetEnabled(false);
  }
};

TEST_F(TriggerTest, ZoneThatSwitchesItsTriggerOffInStayGetsNoFurtherStay) {
  GameObject& zone = Make("zone", {0, 0, 0});
  auto& box = Add<BoxCollider>(zone, true);
  box.SetSize({4, 4, 4});
  auto& one = zone.AddComponent<OneShotZone>();
  one.trigger = &box;
  // Two bodies inside at once: the second must not get a stay after the switch either.
  for (const char* name : {"a", "b"}) {
    GameObject& g = Make(name, {name[0] == 'a' ? -0.5f : 0.5f, 0, 0});
    Add<SphereCollider>(g).SetRadius(0.25f);
    Body(g, true);
  }
  world.Frames(5);
  EXPECT_EQ(one.enters, 2);  // both entered in the same step, before any stay
  EXPECT_EQ(one.stays, 1);
  EXPECT_EQ(one.exits, 0);
  EXPECT_FALSE(box.IsInPhysicsWorld());

  // Switched back on (a level reset), it sees the bodies again.
  box.SetEnabled(true);
  world.Frame();
  EXPECT_EQ(one.enters, 4);
  EXPECT_EQ(one.stays, 2);
}

TEST_F(TriggerTest, DisablingTheObjectInsideEndsCallsWithoutExit) {
  GameObject& zone = Make("zone", {0, 0, 0});
  Add<BoxCollider>(zone, true).SetSize({4, 4, 4});
  Recorder& zoneLog = Record(zone);
  GameObject& mover = Make("mover", {0, 0, 0});
  Add<SphereCollider>(mover);
  Body(mover, true);
  world.Frames(3);
  EXPECT_EQ(zoneLog.stays, 3);
  mover.SetActive(false);
  EXPECT_EQ(physics.ObjectCount(), 1u);  // removed at once
  world.Frames(3);
  EXPECT_EQ(zoneLog.stays, 3);
  EXPECT_EQ(zoneLog.exits, 0);
  mover.SetActive(true);
  world.Frame();
  EXPECT_EQ(zoneLog.enters, 2);
}

TEST_F(TriggerTest, StaticTriggerAndStaticColliderNeverPair) {
  GameObject& zone = Make("zone", {0, 0, 0});
  Add<BoxCollider>(zone, true).SetSize({4, 4, 4});
  Recorder& zoneLog = Record(zone);
  GameObject& wall = Make("wall", {0, 0, 0});
  Add<BoxCollider>(wall);
  world.Frames(3);
  EXPECT_EQ(zoneLog.enters, 0);
  // A kinematic body makes the same overlap count.
  Body(wall, true);
  world.Frame();
  EXPECT_EQ(zoneLog.enters, 1);
}

// A trigger on a child of a moving body rides with it and reports to the body's object too.
TEST_F(TriggerTest, TriggerOnChildOfBodyReportsToTheBodyObject) {
  GameObject& player = Make("player", {-5, 0, 0});
  Add<CapsuleCollider>(player);
  Body(player, true);
  Recorder& playerLog = Record(player);
  GameObject& sensor = Make("sensor", {0, 0, 0}, &player.transform());
  auto& sensorBox = Add<SphereCollider>(sensor, true);
  EXPECT_EQ(sensorBox.AttachedRigidbody(), player.GetComponent<Rigidbody>());
  GameObject& pickup = Make("pickup", {0, 0, 0});
  Add<SphereCollider>(pickup);

  world.Frame();
  EXPECT_EQ(playerLog.enters, 0);
  player.transform().SetPosition({0, 0, 0});
  world.Frame();
  // The sensor reports the pickup; the player's own capsule touches the static pickup but
  // a kinematic body and a static collider make no contact.
  EXPECT_EQ(playerLog.enters, 1);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "player enter pickup"), journal.end());
  EXPECT_TRUE(playerLog.collisions.empty());
}

// A bullet crosses a zone in a few steps: it flies free of the library's world then, and the
// zone must see it all the same.
TEST_F(TriggerTest, FastSphereThroughTriggerGetsEnterStaysExit) {
  GameObject& zone = Make("zone", {0, 0, 0});
  Add<BoxCollider>(zone, true).SetSize({4, 4, 4});
  Recorder& zoneLog = Record(zone);
  GameObject& b = Bullet({0, 0, -6.5f}, {0, 0, 50});
  Recorder& bulletLog = Record(b);
  world.Frames(15);
  // Centre positions -5.5, -4.5, ..., the sphere overlaps while |z| < 2.1: z = -1.5 .. 1.5.
  EXPECT_EQ(zoneLog.enters, 1);
  EXPECT_EQ(zoneLog.stays, 4);
  EXPECT_EQ(zoneLog.exits, 1);
  EXPECT_EQ(bulletLog.stays, 4);
  EXPECT_TRUE(bulletLog.collisions.empty());
  EXPECT_GT(b.transform().Position().z, 7);
}

// A zone thinner than one step of a bullet's flight: no step ends inside it, and it is still
// entered once, on the step whose path crossed it.
TEST_F(TriggerTest, FastSphereCrossingAThinTriggerWithinOneStepEntersIt) {
  GameObject& zone = Make("zone", {0, 0, 0});
  Add<BoxCollider>(zone, true).SetSize({4, 4, 0.3f});
  Recorder& zoneLog = Record(zone);
  GameObject& b = Bullet({0, 0, -5.5f}, {0, 0, 50});
  Recorder& bulletLog = Record(b);
  world.Frames(10);
  EXPECT_EQ(zoneLog.enters, 1);
  EXPECT_EQ(zoneLog.stays, 1);
  EXPECT_EQ(zoneLog.exits, 1);
  EXPECT_EQ(bulletLog.enters, 1);
  EXPECT_GT(b.transform().Position().z, 3);
}

TEST(TriggerLateSystemTest, CollidersEnabledBeforeThePhysicsWorldJoinAtItsFirstStep) {
  testing_support::TestWorld world;
  GameObject& zone = world.CreateObject("zone");
  zone.AddComponent<BoxCollider>().SetIsTrigger(true);
  auto& log = zone.AddComponent<Recorder>();
  GameObject& mover = world.CreateObject("mover");
  mover.AddComponent<SphereCollider>();
  mover.AddComponent<Rigidbody>().SetIsKinematic(true);
  PhysicsWorld& physics = world.AddSystem<PhysicsWorld>();
  world.Frame();
  EXPECT_EQ(physics.ObjectCount(), 2u);
  EXPECT_EQ(log.enters, 1);
  mover.SetActive(false);
  EXPECT_EQ(physics.ObjectCount(), 1u);
}

}  // namespace
}  // namespace physics_test
