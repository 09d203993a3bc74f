// Shooting zones: the duel start, the judgement of the runner's bullets (a hit by any one
// wins, a miss is declared only when every bullet of the shot has missed), the headshot
// slowdown, the debug win and the reset.

#include "game/duel/ShootingZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;
using TavrinDemo::Signals::Common::LostSignal;

namespace {

class ZoneFixture : public ::testing::Test {
 protected:
  ZoneFixture() {
    w.MakeLevel();
    w.GiveLevelTheBus();
    r = w.MakeRunner();
    r.switcher->SwitchGun(w.GunTemplate({}));
    foe = w.MakeEnemy<Enemy>("Enemy", {0, 1.2f, 10}, &w.GunTemplate({.name = "Enemy pistol"}), &w.level->transform());
    zone = &MakeZone(*foe.enemy);
    w.bus.Subscribe<LostSignal>([this](const LostSignal&) { ++losses; });
    w.bus.Subscribe<ShootingStartedSignal>([this](const ShootingStartedSignal&) { signals.push_back("shooting"); });
    w.bus.Subscribe<BossFightStartedSignal>([this](const BossFightStartedSignal&) { signals.push_back("boss"); });
    foe.enemy->Shooted.Subscribe([this] { ++fireBacks; });
    w.Frame();
  }

  ShootingZone& MakeZone(Enemy& enemy) {
    auto& o = w.CreateObject("Zone", &w.level->transform());
    o.transform().SetPosition({0, 0, -50});  // entered by hand, not by overlapping the runner
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    auto& z = o.AddComponent<ShootingZone>();
    z.SetTargetEnemy(&enemy);
    return z;
  }

  void Enter(ShootingZone& z) {
    w.InStep([&] { r.player->OnTriggerStay(*z.GetComponent<engine::Collider>()); });
  }

  // A bullet that stays where it is put, released by the runner's gun as a shot would.
  Bullet& Release(glm::vec3 at) {
    if (!_still) {
      _still = &w.CreateTemplate("Still bullet");
      auto& b = _still->AddComponent<Bullet>();
      auto config = std::make_shared<BulletConfig>();
      config->Speed = 0;
      config->size = {0.1f, 0.1f, 0.1f};
      b.SetConfig(config);
      _still->AddComponent<engine::Rigidbody>().SetIsKinematic(true);
      _still->AddComponent<engine::SphereCollider>().SetRadius(0.05f);
    }
    auto& o = w.Instantiate(*_still, at, glm::quat(1, 0, 0, 0));
    auto* bullet = o.GetComponent<Bullet>();
    bullet->Init(r.player, 1);
    r.player->Gun()->Shooted.Invoke(*bullet);
    return *bullet;
  }
  void Move(Bullet& b, float z) { b.transform().SetPosition({3, 1.2f, z}); }

  // The enemy reports a strike by the bullet, as its contact handler does.
  void Strike(Bullet& b, bool head) {
    engine::Collision c;
    c.gameObject = &b.gameObject();
    c.contacts.push_back({{}, {}, head ? static_cast<engine::Collider*>(foe.head) : foe.bodyCollider, nullptr, 0});
    w.InStep([&] { foe.enemy->OnCollisionEnter(c); });
  }

  GameWorld w;
  GameWorld::Runner r;
  GameWorld::Foe foe;
  ShootingZone* zone = nullptr;
  int losses = 0;
  int fireBacks = 0;
  std::vector<std::string> signals;

 private:
  engine::GameObject* _still = nullptr;
};

TEST_F(ZoneFixture, EnteringStartsOneDuelPerRunAndFreezesTheAnimations) {
  Enter(*zone);
  EXPECT_EQ(zone->CurrentPlayer(), r.player);
  EXPECT_FALSE(zone->GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(signals, std::vector<std::string>{"shooting"});
  EXPECT_LT(w.slowMotion->AnimationSpeedModifier, 1);
  w.RunFor(0.6);
  EXPECT_EQ(w.slowMotion->AnimationSpeedModifier, 0);
  // The enemy has turned: its look point hangs under the runner.
  EXPECT_EQ(foe.look->transform().Parent(), &r.root->transform());
  EXPECT_TRUE(r.swinger->InSwinging());
}

TEST_F(ZoneFixture, ABossAnnouncesItsFightRightAfterTheDuel) {
  auto boss = w.MakeEnemy<Boss>("Boss", {0, 1.2f, 30}, &w.GunTemplate({.name = "Boss gun"}), &w.level->transform());
  auto& bossZone = MakeZone(*boss.enemy);
  w.Frame();
  Enter(bossZone);
  EXPECT_EQ(signals, (std::vector<std::string>{"shooting", "boss"}));
}

TEST_F(ZoneFixture, AThreeBulletMissIsDeclaredOnlyAtTheThirdBullet) {
  Enter(*zone);
  Bullet& a = Release({3, 1.2f, 10});
  Bullet& b = Release({3, 1.2f, 10});
  Bullet& c = Release({3, 1.2f, 10});
  EXPECT_EQ(zone->JudgedBullets(), 3u);

  Move(a, 15);  // farther than before and beyond 5 units
  w.Frame();
  Move(b, 15);
  w.Frame();
  EXPECT_EQ(zone->JudgedBullets(), 1u);
  Move(c, 13);  // receding, but within 5 units: only the distance is kept
  w.Frame();
  Move(c, 12);  // coming nearer is never a miss
  w.Frame();
  EXPECT_EQ(zone->JudgedBullets(), 1u);
  w.RunFor(0.5);
  EXPECT_EQ(fireBacks, 0);

  Move(c, 15);
  w.Frame();
  EXPECT_EQ(zone->JudgedBullets(), 0u);
  w.RunFor(0.3);
  EXPECT_EQ(fireBacks, 0);
  w.RunFor(0.1);  // the response time, 0.35 s
  EXPECT_EQ(fireBacks, 1);
  w.RunFor(1.0);  // its bullet kills the runner
  EXPECT_EQ(losses, 1);
  EXPECT_TRUE(r.player->IsDead());
  EXPECT_EQ(zone->CurrentPlayer(), r.player);  // a lost duel keeps its player

  // The restarted run enters again: the enemy's hits reach the zone once, not twice.
  const std::size_t listeners = foe.enemy->Hitted.Count();
  r.player->ResetOnLevelStart();
  foe.enemy->ResetOnLevelStart();
  zone->ResetOnLevelStart();
  w.Frame();
  Enter(*zone);
  EXPECT_EQ(foe.enemy->Hitted.Count(), listeners);
}

TEST_F(ZoneFixture, AHitByAnyOneBulletOfTheShotWinsTheDuel) {
  for (int struck = 0; struck < 3; ++struck) {
    SCOPED_TRACE(struck);
    r.player->ResetOnLevelStart();
    foe.enemy->ResetOnLevelStart();
    zone->ResetOnLevelStart();
    w.Frame();
    Enter(*zone);
    w.RunFor(0.6);
    std::vector<engine::Handle<Bullet>> shot;
    for (int i = 0; i < 3; ++i) shot.emplace_back(&Release({3, 1.2f, 10}));
    if (struck > 0) {  // the others may already have missed
      Move(*shot[0], 15);
      w.Frame();
    }
    Strike(*shot[static_cast<std::size_t>(struck)], false);
    EXPECT_TRUE(foe.enemy->Dead());
    EXPECT_EQ(zone->JudgedBullets(), 0u);
    EXPECT_EQ(zone->CurrentPlayer(), nullptr);
    EXPECT_EQ(w.time().TimeScale(), 1);
    for (auto& b : shot)
      if (b) Move(*b, 16);
    w.RunFor(1.0);
    EXPECT_EQ(fireBacks, 0);
    EXPECT_EQ(losses, 0);
    EXPECT_FLOAT_EQ(w.slowMotion->AnimationSpeedModifier, 1);
    EXPECT_FLOAT_EQ(r.player->CurrentSpeed(), 15);  // runs on
  }
}

TEST_F(ZoneFixture, AHeadshotHalvesTheTimeScaleForThreeTenthsOfARealSecond) {
  Enter(*zone);
  w.RunFor(0.6);
  Strike(Release({3, 1.2f, 10}), true);
  EXPECT_FLOAT_EQ(w.time().TimeScale(), 0.5f);
  EXPECT_EQ(zone->CurrentPlayer(), r.player);
  w.RunFor(0.26);
  EXPECT_FLOAT_EQ(w.time().TimeScale(), 0.5f);
  w.RunFor(0.06);
  EXPECT_FLOAT_EQ(w.time().TimeScale(), 1);
  EXPECT_EQ(zone->CurrentPlayer(), nullptr);
}

// The slowdown belongs to the scene, not to the zone: the level going away with its zones (a
// Next or a tester's jump within the 0.3 s), a restart, or the manager's own scene unloading
// all leave the game at full pace for good.
enum class Cut { LevelDestroyed, Restart, ManagerDestroyed };
class ZoneSlowdown : public ZoneFixture, public ::testing::WithParamInterface<Cut> {};

TEST_P(ZoneSlowdown, AHeadshotsSlowdownCutShortLeavesTheGameAtFullPace) {
  Enter(*zone);
  w.RunFor(0.6);
  Strike(Release({3, 1.2f, 10}), true);
  ASSERT_FLOAT_EQ(w.time().TimeScale(), 0.5f);
  w.RunFor(0.1);
  switch (GetParam()) {
    case Cut::LevelDestroyed:
      w.Destroy(w.level->gameObject());
      break;
    case Cut::Restart:
      r.player->ResetOnLevelStart();  // a load and a restart both begin with it
      EXPECT_FLOAT_EQ(w.time().TimeScale(), 1);
      break;
    case Cut::ManagerDestroyed:
      w.Destroy(w.slowMotion->gameObject());
      break;
  }
  w.RunFor(1.0);
  EXPECT_FLOAT_EQ(w.time().TimeScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ZoneSlowdown, ::testing::Values(Cut::LevelDestroyed, Cut::Restart, Cut::ManagerDestroyed),
                         [](const ::testing::TestParamInfo<Cut>& cut) {
                           switch (cut.param) {
                             case Cut::LevelDestroyed:
                               return "LevelDestroyed";
                             case Cut::Restart:
                               return "Restart";
                             case Cut::ManagerDestroyed:
                               return "ManagerDestroyed";
                           }
                           return "";
                         });

// A late bullet of the last shot kills the enemy while the runner still turns to it: the duel
// is won, and no sway starts for it when the turn would have ended.
TEST_F(ZoneFixture, ADuelWonDuringTheTurnStartsNoSway) {
  r.player->StartLevel();
  Enter(*zone);
  w.RunFor(0.2);
  ASSERT_FALSE(r.swinger->InSwinging());
  Strike(Release({3, 1.2f, 10}), false);
  ASSERT_TRUE(foe.enemy->Dead());
  w.RunFor(1.0);
  EXPECT_FALSE(r.swinger->InSwinging());
  EXPECT_FALSE(r.swinger->LaserBeam() && r.swinger->LaserBeam()->ActiveSelf());
  EXPECT_FLOAT_EQ(r.player->CurrentSpeed(), 15);
}

// A stray bullet killed the enemy before the runner reached its zone: there is nobody to duel,
// so the runner runs through at full speed and the zone is spent for this run.
TEST_F(ZoneFixture, AZoneWhoseEnemyIsAlreadyDeadIsRunThroughAsAWonDuel) {
  Strike(Release({3, 1.2f, 10}), false);
  ASSERT_TRUE(foe.enemy->Dead());
  r.player->StartLevel();
  w.RunFor(0.6);
  Enter(*zone);
  EXPECT_FALSE(zone->GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(zone->CurrentPlayer(), nullptr);
  EXPECT_TRUE(signals.empty());
  w.RunFor(1.5);
  EXPECT_FLOAT_EQ(w.slowMotion->AnimationSpeedModifier, 1);
  EXPECT_FLOAT_EQ(r.player->CurrentSpeed(), 15);
  EXPECT_FALSE(r.swinger->InSwinging());
  EXPECT_EQ(fireBacks, 0);
  EXPECT_EQ(losses, 0);
}

// The shot missed and the enemy waits its response time; a late bullet kills it meanwhile.
TEST_F(ZoneFixture, AnEnemyKilledWhileItWaitsToFireBackNeverFires) {
  Enter(*zone);
  Bullet& miss = Release({3, 1.2f, 10});
  Move(miss, 15);
  w.Frame();
  Move(miss, 16);
  w.Frame();
  ASSERT_EQ(zone->JudgedBullets(), 0u);  // the miss is declared: the fire-back is on its way
  Strike(Release({3, 1.2f, 10}), false);
  ASSERT_TRUE(foe.enemy->Dead());
  foe.enemy->KillPlayer();  // a second request, made on the dead
  w.RunFor(1.5);
  EXPECT_EQ(fireBacks, 0);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(r.player->IsDead());
}

TEST_F(ZoneFixture, ABulletThatStrikesAWallOrAnotherEnemyIsAMissAtOnce) {
  auto& wall = w.CreateObject("Wall");
  wall.AddComponent<engine::BoxCollider>();
  auto other = w.MakeEnemy<Enemy>("Other enemy", {5, 1.2f, 10}, &w.GunTemplate({.name = "Other gun"}));
  w.Frame();
  for (engine::GameObject* struck : {&wall, other.root}) {
    SCOPED_TRACE(struck->Name());
    r.player->ResetOnLevelStart();
    foe.enemy->ResetOnLevelStart();
    zone->ResetOnLevelStart();
    fireBacks = 0;
    w.Frame();
    Enter(*zone);
    Bullet& b = Release({3, 1.2f, 10});
    engine::Collision c;
    c.gameObject = struck;
    w.InStep([&] { b.OnCollisionEnter(c); });
    EXPECT_EQ(zone->JudgedBullets(), 0u);
    w.RunFor(0.4);
    EXPECT_EQ(fireBacks, 1);
  }
}

TEST_F(ZoneFixture, AQueuedShotWhoseFirstBulletMissesBeforeTheNextIsReleasedLosesAtOnce) {
  Enter(*zone);
  Bullet& first = Release({3, 1.2f, 10});
  Move(first, 15);
  w.Frame();
  Move(first, 16);
  w.Frame();
  EXPECT_EQ(zone->JudgedBullets(), 0u);
  Release({3, 1.2f, 10});  // no longer judged here
  EXPECT_EQ(zone->JudgedBullets(), 0u);
  w.RunFor(0.4);
  EXPECT_EQ(fireBacks, 1);
}

TEST_F(ZoneFixture, TheSpaceKeyWinsOnlyARunningDuel) {
  w.input().TapKey(engine::Key::Space);
  w.Frames(2);
  EXPECT_TRUE(zone->GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(zone->CurrentPlayer(), nullptr);

  Enter(*zone);
  w.RunFor(0.6);
  ASSERT_TRUE(r.swinger->InSwinging());
  Release({3, 1.2f, 10});
  w.input().TapKey(engine::Key::Space);
  w.Frames(2);
  EXPECT_EQ(zone->CurrentPlayer(), nullptr);
  EXPECT_FALSE(r.swinger->InSwinging());
  EXPECT_EQ(zone->JudgedBullets(), 0u);
  EXPECT_FALSE(foe.enemy->Dead());
  w.RunFor(0.6);
  EXPECT_FLOAT_EQ(r.player->CurrentSpeed(), 15);
  // The gun still reports to the zone: the debug win leaves that subscription.
  Release({3, 1.2f, 10});
  EXPECT_EQ(zone->JudgedBullets(), 1u);
}

TEST_F(ZoneFixture, TheResetDestroysTheBulletsInFlightAndReArmsTheZone) {
  zone->Rigged = true;
  Enter(*zone);
  engine::Handle<Bullet> b = &Release({3, 1.2f, 10});
  zone->ResetOnLevelStart();
  w.Frame();
  EXPECT_TRUE(b.IsNull());
  EXPECT_EQ(zone->JudgedBullets(), 0u);
  EXPECT_TRUE(zone->GetComponent<engine::Collider>()->Enabled());
  EXPECT_FALSE(zone->Rigged);
}

TEST_F(ZoneFixture, ARiggedDuelLocksTheLaserOnTheEnemyAndTheTapKillsItWithARealBullet) {
  zone->Rigged = true;
  r.player->StartLevel();
  Enter(*zone);
  w.RunFor(0.5 + 26 * 0.02 + 0.04);  // the turn, then the sway from its lowest point to the enemy
  ASSERT_TRUE(r.swinger->InSwinging());
  EXPECT_NEAR(r.swinger->CurrentAngleOffset(), -1.2f, 1e-3);
  r.player->AttemptToShoot();
  w.RunFor(0.4);
  EXPECT_TRUE(foe.enemy->Dead());
  EXPECT_EQ(losses, 0);
  EXPECT_EQ(zone->CurrentPlayer(), nullptr);
  w.RunFor(0.6);
  EXPECT_FLOAT_EQ(r.player->CurrentSpeed(), 15);
}

}  // namespace
