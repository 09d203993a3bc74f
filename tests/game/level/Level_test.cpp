#include "game/level/Level.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/level/WinningZone.h"
#include "tests/game/support/GameFixture.h"

namespace {

using TavrinDemo::Signals::Common::WinSignal;
using testing_support::GameWorld;

// An enemy whose death the test decides, and which counts its resets.
class DuelEnemy : public Enemy {
 public:
  int resets = 0;
  void Kill() { Die(); }
  void ResetOnLevelStart() override {
    Enemy::ResetOnLevelStart();
    ++resets;
    // Cleared after the base reset, whatever that left in the flag, so the same enemy can die
    // again in the next run.
    dead = false;
  }
};

// A level hierarchy built in code: every child exists before the level is created, as in a
// copy of a level template.
struct LevelFixture : ::testing::Test {
  GameWorld w;
  engine::GameObject& root = w.CreateObject("Street");
  Level* level = nullptr;
  SplineTrack* first = nullptr;
  SplineTrack* second = nullptr;
  std::vector<DuelEnemy*> enemies;
  GameWorld::Runner r;
  int wins = 0;

  LevelFixture() {
    // The root stays inactive while the hierarchy is built, so the level wakes only in Start(),
    // after its bus, win condition and first track are set.
    root.SetActive(false);
    // The second track begins 5 units after the first one ends, so the two are separate pieces
    // with a gap between them.
    first = &w.MakeTrack("First", {{0, 0, 2}, {0, 0, 30}}, Track::CustomRig::None, 1, &root.transform());
    second = &w.MakeTrack("Second", {{0, 0, 35}, {0, 0, 60}}, Track::CustomRig::None, 1, &root.transform());
    w.bus.Subscribe<WinSignal>(std::function<void(const WinSignal&)>([this](auto&) { ++wins; }));
  }

  // An enemy added with `active` false is still listed in `enemies`, so its index there says
  // nothing about whether the level counts it.
  DuelEnemy& AddEnemy(const std::string& name, bool active = true) {
    auto& o = w.CreateObject(name, &root.transform());
    o.SetActive(active);
    enemies.push_back(&o.AddComponent<DuelEnemy>());
    return *enemies.back();
  }
  // The trigger collider is added before the component under test, so the component finds it
  // already on its object.
  template <class T>
  T& AddTrigger(const std::string& name) {
    auto& o = w.CreateObject(name, &root.transform());
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    return o.AddComponent<T>();
  }

  // Creates the level and hands it the runner, as the level manager does.
  Level& Start(Level::WinCon winCon) {
    level = &root.AddComponent<Level>();
    // These three settings must precede the activation below, which is when the level starts to
    // use them.
    level->SetBus(&w.bus);
    level->SetWinCon(winCon);
    level->SetFirstTrack(first);
    root.SetActive(true);
    r = w.MakeRunner(nullptr, &w.TransitionTemplate());
    level->Init(r.player);
    w.Frame();  // the win condition is set up before the level's first frame
    return *level;
  }
};

TEST_F(LevelFixture, ADefeatAllEnemiesLevelIsWonOnTheLastDeathAndCountedAgainAfterARestart) {
  AddEnemy("First enemy");
  AddEnemy("Second enemy");
  AddEnemy("Third enemy");
  // Inactive when the level is created, so three deaths are needed here and not four.
  auto& hidden = AddEnemy("Enemy inactive at creation", false);
  Start(Level::WinCon::DefeatAllEnemies);
  hidden.gameObject().SetActive(true);
  hidden.Kill();  // not one of the level's enemies: it does not count
  enemies[0]->Kill();
  enemies[1]->Kill();
  EXPECT_EQ(wins, 0);
  enemies[2]->Kill();
  EXPECT_EQ(wins, 1);
  enemies[2]->Kill();  // a death after the win fires nothing more
  EXPECT_EQ(wins, 1);

  level->Restart();
  EXPECT_EQ(level->DefeatedCount(), 0u);
  // The check comes before each kill, so it proves that zero, one and two deaths of the new run
  // are not enough; the third raises the count to 2.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(wins, 1) << "after " << i << " deaths of the new run";
    enemies[static_cast<std::size_t>(i)]->Kill();
  }
  EXPECT_EQ(wins, 2);
}

// The testers' key wins a duel and leaves its enemy standing. A level won by defeating every
// enemy stays winnable: an enemy counts as defeated once no duel of its own is left (a boss
// fought at two points, after the second), and its death afterwards does not count it twice.
TEST_F(LevelFixture, DuelsWonByTheTestersKeyLeaveADefeatAllEnemiesLevelWinnable) {
  DuelEnemy& gunman = AddEnemy("Gunman");
  DuelEnemy& boss = AddEnemy("Boss");
  const auto zoneFor = [&](Enemy& enemy, const std::string& name) -> ShootingZone& {
    auto& zone = AddTrigger<ShootingZone>(name);
    zone.SetTargetEnemy(&enemy);
    return zone;
  };
  ShootingZone& gunmanZone = zoneFor(gunman, "Gunman zone");
  ShootingZone& firstBossZone = zoneFor(boss, "First boss zone");
  ShootingZone& secondBossZone = zoneFor(boss, "Second boss zone");
  Start(Level::WinCon::DefeatAllEnemies);
  const auto debugWin = [&](ShootingZone& zone) {
    ASSERT_TRUE(zone.Init(*r.player));
    zone.DebugWinScene();
    w.Frame();
  };
  debugWin(gunmanZone);
  EXPECT_FALSE(gunman.Dead());
  gunman.Kill();  // a stray bullet after all: still one defeat
  debugWin(firstBossZone);
  EXPECT_EQ(wins, 0);
  debugWin(secondBossZone);
  EXPECT_EQ(wins, 1);

  // A new run counts afresh.
  level->Restart();
  debugWin(gunmanZone);
  boss.Kill();
  EXPECT_EQ(wins, 2);

  // The tester wins the boss's first duel and a hit that leaves it standing wins its last: the
  // boss keeps a hit point the skipped duel would have taken, and still counts.
  level->Restart();
  debugWin(gunmanZone);
  debugWin(firstBossZone);
  ASSERT_TRUE(secondBossZone.Init(*r.player));
  boss.Hitted(false);
  w.Frame();
  EXPECT_FALSE(boss.Dead());
  EXPECT_EQ(wins, 3);
}

// With no enemies, zero deaths out of zero must not be taken for a completed level, neither at the
// start nor in later frames.
TEST_F(LevelFixture, ADefeatAllEnemiesLevelWithoutEnemiesNeverWinsByItself) {
  Start(Level::WinCon::DefeatAllEnemies);
  w.Frames(10);
  EXPECT_EQ(wins, 0);
}

TEST_F(LevelFixture, TheWinningZoneWinsOnEveryEntryOfTheRunnerAndOnNothingElse) {
  auto& zone = AddTrigger<WinningZone>("Finish");
  zone.SetBus(&w.bus);
  auto& crate = w.CreateObject("Crate").AddComponent<engine::BoxCollider>();
  // Capturing starts before the level does, because the complaint about a missing zone would be
  // logged while it starts.
  testing_support::LogCapture log;
  Start(Level::WinCon::ReachWinningZone);
  EXPECT_FALSE(log.Contains(Level::kNoWinningZone));
  zone.OnTriggerEnter(crate);
  EXPECT_EQ(wins, 0);
  // Two entries give two wins: the zone does not switch itself off after the first one.
  zone.OnTriggerEnter(*r.collider);
  zone.OnTriggerEnter(*r.collider);
  EXPECT_EQ(wins, 2);
}

TEST_F(LevelFixture, AReachTheZoneLevelWithoutAZoneSaysSoAndStillRuns) {
  testing_support::LogCapture log;
  Start(Level::WinCon::ReachWinningZone);
  // The message ends with the name of the level's own object, here the fixture's root.
  EXPECT_TRUE(log.Contains("There is no winning zone attached to level Street"));
  EXPECT_EQ(r.player->CurrentTrack(), first);
}

TEST_F(LevelFixture, InitPutsTheRunnerOnTheFirstTrackAndHandsItToTheCameraAndTheAnchors) {
  auto& camera = w.CreateObject("Main camera").AddComponent<CameraFollowing>();
  auto& anchor = w.CreateObject("Anchor", &root.transform()).AddComponent<VerticalCameraAnchor>();
  Start(Level::WinCon::ReachWinningZone);
  EXPECT_EQ(r.player->CurrentTrack(), first);
  // The first point of the first track, which shows that Init() also moves the runner there.
  EXPECT_EQ(r.root->transform().Position(), glm::vec3(0, 0, 2));
  EXPECT_EQ(camera.CurrentPlayer(), &r.player->gameObject());
  EXPECT_EQ(anchor.GetPlayer(), r.player);
  EXPECT_EQ(level->FindNextTrack(*first), second);
  // The order wraps around: after the last track comes the first one again.
  EXPECT_EQ(level->FindNextTrack(*second), first);
}

TEST_F(LevelFixture, ARestartResetsTheRunnerAndEveryActiveEnemyZoneTriggerAndTeleportPoint) {
  auto& enemy = AddEnemy("Enemy");
  auto& gone = AddEnemy("Enemy that hid itself");
  auto& shooting = AddTrigger<ShootingZone>("Duel");
  shooting.SetTargetEnemy(&enemy);
  auto& appearing = AddTrigger<EnemyAppearingZone>("Appear");
  auto& switching = AddTrigger<CameraSwitchingTrigger>("Camera switch");
  std::vector<BossTPPoint*> points;
  for (const char* name : {"Teleport A", "Teleport B"})
    points.push_back(&w.CreateObject(name, &root.transform()).AddComponent<BossTPPoint>());
  auto& camera = w.CreateObject("Main camera").AddComponent<CameraFollowing>();
  Start(Level::WinCon::DefeatAllEnemies);

  // A run that went some way: the runner moved on, every zone acted.
  r.player->StartLevel();
  w.Frames(20);
  // Attached to the other track, so that finding the runner on the first one later can only be the
  // work of the restart.
  r.player->AttachToTrack(*second);
  shooting.Init(*r.player);
  appearing.Init();
  switching.GetComponent<engine::Collider>()->SetEnabled(false);
  for (BossTPPoint* p : points) p->SetPassed(true);
  gone.gameObject().SetActive(false);
  // One death of two counted enemies: the level is not won, but the restart has a count to clear.
  enemy.Kill();

  level->Restart();
  EXPECT_EQ(r.player->CurrentTrack(), first);
  EXPECT_EQ(r.root->transform().Position(), glm::vec3(0, 0, 2));
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  EXPECT_EQ(camera.CurrentPlayer(), &r.player->gameObject());
  // One reset in total, so starting the level did not reset the enemy; only the restart did.
  EXPECT_EQ(enemy.resets, 1);
  EXPECT_EQ(gone.resets, 0);  // inactive at the restart: left alone
  EXPECT_TRUE(shooting.GetComponent<engine::Collider>()->Enabled());
  EXPECT_TRUE(appearing.GetComponent<engine::Collider>()->Enabled());
  EXPECT_TRUE(switching.GetComponent<engine::Collider>()->Enabled());
  for (BossTPPoint* p : points) EXPECT_FALSE(p->Passed());
  EXPECT_EQ(level->DefeatedCount(), 0u);
}

TEST_F(LevelFixture, TheNextTeleportPointIsTheNearestInHeightNotYetPassedFirstOnATie) {
  std::vector<BossTPPoint*> points;
  // Seen from the boss at height 2 the distances are 3, 1, 1 and 3, so the second and third points
  // tie. The sideways offsets are 50, 10, 30 and -10, so a full distance would break that tie.
  for (float y : {5.0f, 1.0f, 3.0f, -1.0f}) {
    auto& o = w.CreateObject("Point at " + std::to_string(y), &root.transform());
    o.transform().SetPosition({y * 10, y, 0});  // far sideways: only height counts
    points.push_back(&o.AddComponent<BossTPPoint>());
  }
  Start(Level::WinCon::ReachWinningZone);
  auto& boss = w.CreateObject("Boss");
  boss.transform().SetPosition({0, 2, 0});
  EXPECT_EQ(level->FindNextPoint(boss.transform()), points[1]);  // 1 and 3 are equally near
  points[1]->SetPassed(true);
  // With height 1 passed, height 3 is the nearest one left, at distance 1.
  EXPECT_EQ(level->FindNextPoint(boss.transform()), points[2]);
  for (BossTPPoint* p : points) p->SetPassed(true);
  // Null is the answer once no point is left, so a caller has to check for it.
  EXPECT_EQ(level->FindNextPoint(boss.transform()), nullptr);
}

}  // namespace
