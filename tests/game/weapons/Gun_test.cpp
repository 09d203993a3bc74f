/*
 * Fires guns held by a test keeper and follows the bullets: how many leave, when, in which
 * direction, and what ends them. Hold clones a gun from a template, records every bullet it
 * releases and runs one frame so that the gun knows its holder. Without a delay the whole volley
 * leaves inside Shoot; with one, the first bullet does and the rest follow in scaled time. A
 * bullet ends by striking something other than its releaser, by age, or when the game is entered
 * again. Tests that outlive a bullet watch it through a handle, which turns false once it is
 * destroyed.
 */
#include "game/weapons/Gun.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using testing_support::GunSetup;
using testing_support::TestKeeper;

// Both vectors must be unit length. Rounding can push their dot product just past 1, where the
// arccosine would be NaN, hence the clamp.
float Degrees(glm::vec3 a, glm::vec3 b) { return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f))); }

struct GunFixture : ::testing::Test {
  GameWorld w;
  engine::GameObject& keeperObject = w.CreateObject("Shooter");
  TestKeeper& keeper = keeperObject.AddComponent<TestKeeper>();
  std::vector<Bullet*> released;
  std::vector<glm::vec3> directions;

  // Every gun made here appends to the same two lists, so a test that holds several must clear
  // them between shots.
  Gun& Hold(const GunSetup& setup) {
    Gun& held = *w.Instantiate(w.GunTemplate(setup).gameObject(), keeperObject.transform()).GetComponent<Gun>();
    held.Shooted.Subscribe([this](Bullet& b) {
      released.push_back(&b);
      // The direction is copied at release because the bullet may be gone by the time it is
      // checked.
      directions.push_back(b.transform().Forward());
    });
    w.Frame();  // the gun finds its holder before its first frame
    return held;
  }
};

TEST_F(GunFixture, BulletCountsBelowTwoGiveOneBulletAndThreeLeaveAtOnceWithVerticalSpread) {
  struct Case {
    std::int32_t count;
    std::size_t expected;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
    // The lists still hold the previous case's bullets, which would spoil the count.
    released.clear();
    directions.clear();
    Gun& gun = Hold({.name = "Gun" + std::to_string(c.count), .bullets = c.count, .spread = 15});
    gun.Shoot();
    ASSERT_EQ(released.size(), c.expected) << c.count;
    const glm::vec3 forward = gun.SpawnPoint()->transform().Forward();
    EXPECT_NEAR(glm::length(directions[0] - forward), 0.0f, 1e-5f);  // the first never spreads
    for (std::size_t i = 1; i < directions.size(); ++i) {
      EXPECT_LE(Degrees(directions[i], forward), 15.001f);
      // The shooter is not rotated, so a purely vertical spread leaves the world x of each
      // direction at zero.
      EXPECT_NEAR(directions[i].x, 0.0f, 1e-5f) << "spread must be vertical only";
    }
    for (Bullet* b : released) {
      EXPECT_EQ(b->Releaser(), &keeper);
      EXPECT_EQ(b->Damage(), 1);
      EXPECT_TRUE(b->Initialized());
    }
  }
}

TEST_F(GunFixture, ZeroSpreadSendsEveryBulletAlongTheMuzzle) {
  // Turned away from the world axes, so bullets sent along world z instead of the muzzle would be
  // caught.
  keeperObject.transform().SetEulerAngles({0, 40, 0});
  Gun& gun = Hold({.bullets = 5, .spread = 0});
  gun.Shoot();
  ASSERT_EQ(directions.size(), 5u);
  for (const glm::vec3& d : directions) EXPECT_NEAR(glm::length(d - gun.SpawnPoint()->transform().Forward()), 0.0f, 1e-5f);
}

TEST_F(GunFixture, AQueuedShotReleasesOneBulletPerDelayOfScaledTime) {
  for (float scale : {1.0f, 0.5f}) {
    released.clear();
    w.time().SetTimeScale(scale);
    Gun& gun = Hold({.name = "Queue " + std::to_string(scale), .bullets = 3, .delay = 0.1f});
    std::vector<double> realTimes;
    // Real time is recorded so that the effect of the time scale shows: a delay of 0.1 takes 0.2
    // real seconds at scale 0.5.
    gun.Shooted.Subscribe([&](Bullet&) { realTimes.push_back(w.time().RealTimeSinceStart()); });
    gun.Shoot();
    EXPECT_EQ(released.size(), 1u);  // the first leaves within the call
    w.RunFor(1);
    ASSERT_EQ(realTimes.size(), 3u) << scale;
    // Waits end on frame boundaries: each interval is the delay in scaled time, plus at most a frame.
    const double interval = 0.1 / scale;
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_GE(realTimes[i] - realTimes[i - 1], interval - 1e-6) << scale;
      EXPECT_LE(realTimes[i] - realTimes[i - 1], interval + testing_support::TestWorld::kStep + 1e-6) << scale;
    }
  }
}

TEST_F(GunFixture, ABulletFliesAtItsSpeedAndAWallEndsItWithAContactNamingNoCharacter) {
  auto& wall = w.CreateObject("Wall");
  wall.transform().SetPosition({0, 0, 6});
  wall.AddComponent<engine::BoxCollider>().SetSize({4, 4, 1});
  Gun& gun = Hold({});
  gun.Shoot();
  ASSERT_EQ(released.size(), 1u);
  // The wall will destroy the bullet, so it is held by a handle and not by the recorded pointer.
  engine::Handle<Bullet> bullet = released[0];
  int contacts = 0;
  // Starts as a real keeper, so finding null at the end proves that the callback ran and found no
  // character.
  GunKeeper* struck = &keeper;
  bullet->Collided.Subscribe([&](Bullet&, const engine::Collision& c) {
    ++contacts;
    struck = c.gameObject->GetComponentInParent<GunKeeper>();
  });
  w.Frame();
  ASSERT_TRUE(bullet);
  EXPECT_NEAR(bullet->GetComponent<engine::Rigidbody>()->Velocity().z, 50.0f, 1e-3f);
  EXPECT_EQ(bullet->transform().LocalScale(), glm::vec3(0.1f));
  // At 50 units a second the bullet covers one unit per frame, so ten frames carry it to the
  // wall's face at z = 5.5.
  w.Frames(10);
  EXPECT_EQ(contacts, 1);
  EXPECT_EQ(struck, nullptr);
  EXPECT_FALSE(bullet);
}

TEST_F(GunFixture, ABulletTouchingItsOwnReleaserIsNeitherReportedNorDestroyed) {
  // A child of the shooter, so a search upward from the struck object finds the keeper that fired.
  auto& body = w.CreateObject("Shooter body", &keeperObject.transform());
  body.transform().SetLocalPosition({0, 0, 3});
  body.AddComponent<engine::BoxCollider>().SetSize({2, 2, 0.5f});
  Gun& gun = Hold({});
  testing_support::LogCapture log;
  gun.Shoot();
  engine::Handle<Bullet> bullet = released[0];
  int contacts = 0;
  bullet->Collided.Subscribe([&](Bullet&, const engine::Collision&) { ++contacts; });
  w.Frames(6);
  EXPECT_EQ(contacts, 0);
  EXPECT_TRUE(bullet);
  // The log line shows that the contact did happen and was ignored, where a plain miss would also
  // give zero contacts.
  EXPECT_TRUE(log.Contains("Shooter's self-shot prevented"));
}

TEST_F(GunFixture, ContactsBeforeArmingAreIgnored) {
  auto& o = w.CreateObject("Loose bullet");
  // This bullet was never fired from a gun, so it has no releaser and is not armed.
  auto& b = o.AddComponent<Bullet>();
  int contacts = 0;
  b.Collided.Subscribe([&](Bullet&, const engine::Collision&) { ++contacts; });
  auto& wall = w.CreateObject("Wall");
  engine::Collision hit;
  hit.gameObject = &wall;
  // The contact is built by hand and passed in directly, which needs no flight or physics.
  b.OnCollisionEnter(hit);
  w.Frame();
  EXPECT_EQ(contacts, 0);
  EXPECT_TRUE(o.IsAlive());
}

TEST_F(GunFixture, BulletsExpireAfterTheirLifetimeOrWhenTheGameIsEnteredAgain) {
  engine::di::Container container;
  container.BeginInstall();
  engine::di::SignalBus& bus = container.InstallSignalBus();
  container.DeclareSignalWithInterfaces<TavrinDemo::Signals::Common::EnterGameSignal>();
  container.FinishInstall();

  Gun& gun = Hold({});
  gun.Shoot();
  gun.Shoot();
  engine::Handle<Bullet> first = released[0], second = released[1];
  // Injection links the bullets to this container's bus, the one the signal is sent on below.
  for (Bullet* b : released) b->Inject(container);  // as the scene's container does on creation
  w.Frame();
  bus.Broadcast<TavrinDemo::Signals::Common::EnterGameSignal>();
  w.Frame();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_NO_THROW(bus.Broadcast<TavrinDemo::Signals::Common::EnterGameSignal>());  // destroyed bullets left the bus

  // The third bullet is not injected, so only its age can end it.
  gun.Shoot();
  engine::Handle<Bullet> third = released[2];
  // The two waits bracket the lifetime: alive after 4.9 s, gone by 5.1 s.
  w.RunFor(4.9);
  EXPECT_TRUE(third);
  w.RunFor(0.2);
  EXPECT_FALSE(third);
}

TEST_F(GunFixture, AGunWithoutAKeeperReportsItOnceAndStillFires) {
  testing_support::LogCapture log;
  Gun& gun = *w.Instantiate(w.GunTemplate({.name = "Loose gun"}).gameObject()).GetComponent<Gun>();
  gun.Shooted.Subscribe([this](Bullet& b) { released.push_back(&b); });
  // Three frames, because an error repeated every frame would show up as more than one line.
  w.Frames(3);
  EXPECT_TRUE(log.Contains("Gun Loose gun without gun keeper cannot shoot!"));
  std::size_t errors = 0;
  for (auto& l : log.Lines()) errors += l.find("without gun keeper") != std::string::npos;
  EXPECT_EQ(errors, 1u);
  gun.Shoot();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0]->Releaser(), nullptr);
}

TEST_F(GunFixture, UnlockingAppliesToEveryCopyThroughTheSharedConfiguration) {
  Gun& templ = w.GunTemplate({.name = "Shared"});
  // The clone shares its template's configuration object, so a change made through either one is
  // seen by the other.
  Gun& held = *w.Instantiate(templ.gameObject(), keeperObject.transform()).GetComponent<Gun>();
  EXPECT_FALSE(held.IsUnlocked());
  templ.Unlock();
  EXPECT_TRUE(held.IsUnlocked());
  held.Lock();
  EXPECT_FALSE(templ.IsUnlocked());
  EXPECT_EQ(held.GetName(), "Shared");
}

}  // namespace
