// The tutorial: its two rigged zones lock the laser on the enemy and show the caption until
// the tap; other zones, and every zone after a restart, sway normally.

#include <gtest/gtest.h>

#include <vector>

#include "game/duel/ShootingZone.h"
#include "game/duel/TutorialBar.h"
#include "game/duel/TutorialLocker.h"
#include "tests/game/support/GameFixture.h"

using namespace testing_support;

namespace {

// Three enemies with a zone each, of which a TutorialLocker rigs the first and the last. The zone
// between them stays normal and serves as the control case. The counters add up over a whole test.
class TutorialFixture : public ::testing::Test {
 protected:
  TutorialFixture() {
    w.MakeLevel();
    w.GiveLevelTheBus();
    r = w.MakeRunner();
    r.switcher->SwitchGun(w.GunTemplate({}));
    for (int i = 0; i < 3; ++i) {
      // The enemies stand side by side at x = -3, 0 and 3, ten units ahead.
      auto foe = w.MakeEnemy<Enemy>("Enemy " + std::to_string(i), {3.0f * static_cast<float>(i) - 3, 1.2f, 10},
                                    &w.GunTemplate({.name = "Gun"}), &w.level->transform());
      auto& o = w.CreateObject("Zone " + std::to_string(i), &w.level->transform());
      // The zones lie far behind the runner, so he does not enter one by himself; Duel calls the
      // trigger handler instead.
      o.transform().SetPosition({0, 0, -50});
      o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
      zones.push_back(&o.AddComponent<ShootingZone>());
      zones.back()->SetTargetEnemy(foe.enemy);
      foes.push_back(foe);
    }
    auto& locker = w.CreateObject("Tutorial", &w.level->transform()).AddComponent<TutorialLocker>();
    locker.SetZones(zones[0], zones[2]);
    caption = &w.CreateObject("Tap now");
    // The caption starts hidden, so a visible one is the bar's doing.
    caption->SetActive(false);
    auto& bar = w.CreateObject("Tutorial bar").AddComponent<TutorialBar>();
    bar.SetBus(&w.bus);
    bar.SetCaption(caption);
    w.bus.Subscribe<TutorialLaserLockSignal>([this](const TutorialLaserLockSignal&) { ++locks; });
    w.bus.Subscribe<TutorialShootedSignal>([this](const TutorialShootedSignal&) { ++tutorialShots; });
    // The zones that the locker was given report Rigged once this frame has run.
    w.Frame();
  }

  // Enters the zone and lets the duel run for `seconds`; says whether the laser locked.
  bool Duel(ShootingZone& zone, double seconds = 1.2) {
    // Clears what an earlier duel left in the player. The zone is not reset, because that would
    // also take its rigging away.
    r.player->ResetOnLevelStart();
    w.Frame();
    // The counter is never set back, so a lock in this duel shows as an increase over the value
    // before it.
    const int before = locks;
    w.InStep([&] { r.player->OnTriggerStay(*zone.GetComponent<engine::Collider>()); });
    w.RunFor(seconds);
    return locks > before;
  }

  GameWorld w;
  GameWorld::Runner r;
  std::vector<GameWorld::Foe> foes;
  std::vector<ShootingZone*> zones;
  engine::GameObject* caption = nullptr;
  int locks = 0;
  int tutorialShots = 0;
};

TEST_F(TutorialFixture, TheTwoRiggedZonesLockTheLaserAndShowTheCaptionUntilTheTap) {
  ASSERT_TRUE(zones[0]->Rigged);
  EXPECT_FALSE(zones[1]->Rigged);
  for (std::size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Duel(*zones[i]));
    EXPECT_TRUE(caption->ActiveSelf());
    EXPECT_TRUE(r.swinger->InSwinging());  // locked, and still ready to fire
    r.player->AttemptToShoot();
    // No frame runs between the tap and this check, so the caption is hidden within the tap
    // itself.
    EXPECT_FALSE(caption->ActiveSelf());
    // Gives the bullet time to reach the enemy.
    w.RunFor(0.4);
    EXPECT_TRUE(foes[i].enemy->Dead());  // the locked line is on the enemy
  }
  EXPECT_EQ(tutorialShots, 2);
  // The normal zone gets 3 s, far more than the 1.2 s in which the rigged ones locked, so the
  // missing lock is not a matter of waiting too briefly.
  EXPECT_FALSE(Duel(*zones[1], 3));
  EXPECT_FALSE(caption->ActiveSelf());
}

TEST_F(TutorialFixture, AfterARestartNoZoneLocks) {
  // The reset takes the rigging from the zones, and the locker does not put it back, as the duels
  // that follow show.
  for (auto* zone : zones) zone->ResetOnLevelStart();
  for (auto* zone : zones) {
    EXPECT_FALSE(zone->Rigged);
    EXPECT_FALSE(Duel(*zone, 3));
  }
  EXPECT_EQ(locks, 0);
}

TEST_F(TutorialFixture, ATapBeforeTheLockFiresAtOnceAndLeavesTheCaptionHidden) {
  Duel(*zones[0], 0.6);  // the turn has ended; the sway is on its way up from the bottom
  ASSERT_TRUE(r.swinger->InSwinging());
  // An offset this large means that the sway is still well away from the enemy, so the tap really
  // comes before the lock.
  ASSERT_GT(r.swinger->CurrentAngleOffset(), 5.0f);
  int shots = 0;
  r.player->Gun()->Shooted.Subscribe([&](Bullet&) { ++shots; });
  r.player->AttemptToShoot();
  // Checked with no frame in between: the shot leaves within the tap.
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(tutorialShots, 1);
  EXPECT_EQ(locks, 0);
  EXPECT_FALSE(caption->ActiveSelf());
}

}  // namespace

namespace {

// Rigging is lost on a reset, so it must come from the template's locker each time a copy is made,
// and it must act on the zones of that copy.
TEST(TutorialLevelCopy, EveryFreshCopyOfTheTutorialLevelIsRiggedAgain) {
  GameWorld w;
  auto& level = w.CreateTemplate("Tutorial level");
  std::vector<ShootingZone*> zones;
  for (int i = 0; i < 3; ++i) {
    auto& o = w.CreateTemplate("Zone " + std::to_string(i), &level.transform());
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    zones.push_back(&o.AddComponent<ShootingZone>());
  }
  level.AddComponent<TutorialLocker>().SetZones(zones[0], zones[1]);

  // Lists the flags in the order in which the children are found, which the expected vectors rely
  // on.
  auto riggedOf = [](engine::GameObject& copy) {
    std::vector<bool> rigged;
    for (auto* z : copy.GetComponentsInChildren<ShootingZone>()) rigged.push_back(z->Rigged);
    return rigged;
  };
  engine::GameObject& first = w.Instantiate(level);
  w.Frame();
  EXPECT_EQ(riggedOf(first), (std::vector<bool>{true, true, false}));
  // A reference into the first copy, so it must not be used after that copy is destroyed below.
  const auto& locked = first.GetComponent<TutorialLocker>()->RiggedZones();
  ASSERT_EQ(locked.size(), 2u);
  EXPECT_EQ(locked[0].Get(), first.GetComponentsInChildren<ShootingZone>()[0]);  // the copy's own zones
  // Uses up the rigging of the first copy, so a second copy that shared its state would show up as
  // not rigged.
  for (auto* z : first.GetComponentsInChildren<ShootingZone>()) z->ResetOnLevelStart();
  EXPECT_EQ(riggedOf(first), (std::vector<bool>{false, false, false}));
  w.Destroy(first);
  EXPECT_FALSE(zones[0]->Rigged);  // the template itself is never touched

  engine::GameObject& second = w.Instantiate(level);
  w.Frame();
  EXPECT_EQ(riggedOf(second), (std::vector<bool>{true, true, false}));
}

}  // namespace
