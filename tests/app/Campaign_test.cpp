// The shipped campaign played level by level through the real game, as a player who hits:
// every level is won within 20 to 60 seconds with every duel's enemy in the picture, and
// together the levels hold every kind of track, camera section, win, enemy and boss the game has.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/duel/TutorialLocker.h"
#include "game/enemies/Boss.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/movement/Jumpsuite.h"
#include "game/weapons/GunConfig.h"
#include "game/weapons/WeaponSwitcher.h"
#include "tests/app/GameDriver.h"

namespace {

using testing_support::GameDriver;
using State = LevelManager::LevelState;
// Must equal the length of the shipped level list, which the second test compares with LevelCount.
// The parameterised test covers the indices 0 to 12.
constexpr int kLevels = 13;

// The game with `completed` levels already won, so the level manager starts at that entry.
struct Campaign {
  // The preferences have to be in the store before the driver starts the game, since the level
  // manager takes its starting entry from them. With completed = 4 the text "4" is stored and the
  // game comes up on index 4. The stored consent lets play begin without the consent screen.
  explicit Campaign(int completed) {
    store->SetString(LevelManager::LevelsCompletedKey, std::to_string(completed));
    store->SetString("playerAgreeWithTerm", "true");
    game = std::make_unique<GameDriver>(world, store);
    world.Frames(3);
  }
  // Members are destroyed in reverse order, so the driver goes before the world and the store it
  // was given.
  std::shared_ptr<testing_support::MemoryStore> store = std::make_shared<testing_support::MemoryStore>();
  testing_support::TestWorld world;
  std::unique_ptr<GameDriver> game;
};

// The parameter is both the number of levels already won and the index of the level to play.
class EveryLevel : public ::testing::TestWithParam<int> {};

// Goes from duel to duel: run until the runner swings or the level is won, check the picture, win
// the duel, repeat. The time is read from the unscaled clock, so slow motion does not distort it.
TEST_P(EveryLevel, IsWonByAPlayerWhoHitsWithinTwentyToSixtySeconds) {
  Campaign c(GetParam());
  GameDriver& game = *c.game;
  LevelManager& manager = game.Manager();
  ASSERT_EQ(manager.CurrentLevelIndex(), GetParam());
  ASSERT_TRUE(game.Open("Inventory screen"));
  game.Play();
  const double start = c.world.time().UnscaledTime();
  int duels = 0;
  const auto won = [&] { return manager.State() == State::Won; };
  // The cap of 75 s lies above the limit of 60 s, so a level won after 65 s still leaves the loop
  // as won and then fails on its duration.
  while (!won() && c.world.time().UnscaledTime() - start < 75) {
    // The next duel, or the win, within the time a level may last.
    if (!game.RunUntil([&] { return won() || game.Swinging(); }, 60)) break;
    // The wait ends for either reason, and after a win there is no duel to inspect.
    if (won()) break;
    // The duel's enemy and the runner both stand in a phone's picture, clear of the top bar.
    const engine::Camera* eye = engine::Camera::Main(c.world);
    ASSERT_NE(eye, nullptr);
    for (const engine::Transform* who : {&game.DuelZone()->TargetEnemy()->transform(), &game.Runner().transform()}) {
      // Projects the figure's position for a portrait picture of 540 by 960; dividing by w gives
      // coordinates whose picture edges lie at -1 and 1. The limit of 0.75 keeps the top eighth of
      // the height free, since (1 - 0.75) / 2 = 0.125.
      const glm::vec4 clip = eye->ProjectionMatrix(540.0f / 960.0f) * eye->ViewMatrix() * glm::vec4(who->Position(), 1);
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      EXPECT_TRUE(std::abs(ndc.x) < 0.95f && ndc.y > -0.9f && ndc.y < 0.75f)
          << who->gameObject().Name() << " is off the picture at duel " << duels + 1 << ": " << ndc.x << ", " << ndc.y;
    }
    Enemy* target = game.WinNextDuel();
    ASSERT_NE(target, nullptr) << "duel " << duels + 1 << " of " << manager.CurrentLevel()->gameObject().Name()
                               << " never put the laser on its enemy";
    ++duels;
    // A boss survives all but its last duel; anyone else falls to the hit.
    ASSERT_TRUE(game.RunUntil([&] { return target->Dead() || dynamic_cast<Boss*>(target); }, 3))
        << target->gameObject().Name() << " survived the shot";
    ASSERT_NE(manager.State(), State::Lost) << "lost at duel " << duels;
  }
  const std::string name = manager.CurrentLevel()->gameObject().Name();
  ASSERT_TRUE(won()) << name << " was not won (" << duels << " duels)";
  const double seconds = c.world.time().UnscaledTime() - start;
  EXPECT_GE(seconds, 20.0) << name;
  EXPECT_LE(seconds, 60.0) << name;
  EXPECT_GE(duels, 3) << name;
  std::printf("level %d %s: won in %.1f s of play, %d duels\n", GetParam(), name.c_str(), seconds, duels);
}

INSTANTIATE_TEST_SUITE_P(Campaign, EveryLevel, ::testing::Range(0, kLevels));

TEST(Campaign, HoldsTheTutorialFirstAndEveryKindOfTrackCameraWinEnemyAndBoss) {
  Campaign c(0);
  LevelManager& manager = c.game->Manager();
  ASSERT_EQ(manager.LevelCount(), kLevels);
  std::set<Track::CustomRig> rigs;
  std::set<Level::WinCon> wins;
  std::set<WeaponSwitcher::GunStance> guns;
  std::set<std::string> names;
  int verticalSections = 0, appearing = 0, jumpsuits = 0, bossLevels = 0;
  for (int i = 0; i < kLevels; ++i) {
    if (i > 0) {
      // Level 0 is in from the start; the others are loaded directly by index, without winning the
      // one before.
      manager.StartRoutine(manager.LoadLevelRoutine(i));
      c.world.Frames(2);
    }
    Level& level = *manager.CurrentLevel();
    engine::GameObject& root = level.gameObject();
    SCOPED_TRACE(root.Name());
    EXPECT_TRUE(names.insert(root.Name()).second) << "two levels of one name";
    if (i == 0) {
      auto* locker = root.GetComponentInChildren<TutorialLocker>();
      ASSERT_NE(locker, nullptr) << "the first level is not the tutorial";
      for (const auto& z : locker->RiggedZones()) EXPECT_TRUE(z.Get() && z.Get()->Rigged);
    }
    for (Track* t : level.Tracks()) rigs.insert(t->Rig());
    wins.insert(level.GetWinCon());
    // Only triggers with an anchor count as vertical sections; the comparison adds 1 or 0.
    for (auto* trigger : root.GetComponentsInChildren<CameraSwitchingTrigger>()) verticalSections += trigger->Anchor() != nullptr;
    appearing += static_cast<int>(root.GetComponentsInChildren<EnemyAppearingZone>().size());
    bool boss = false;
    for (Enemy* e : root.GetComponentsInChildren<Enemy>(true)) {
      if (e->Gun() && e->Gun()->Config()) guns.insert(e->Gun()->Config()->gunStance);
      jumpsuits += e->GetJumpsuite() != nullptr;
      if (auto* b = dynamic_cast<Boss*>(e)) {
        boss = true;
        // A boss with 3 hit points survives two hits, so its level needs at least 2 points for it
        // and exactly 3 shooting zones aimed at it.
        EXPECT_GE(static_cast<int>(level.BossTPPoints().size()), b->MaxHP() - 1) << "a point after every hit it survives";
        int zones = 0;
        for (ShootingZone* z : root.GetComponentsInChildren<ShootingZone>()) zones += z->TargetEnemy() == b;
        EXPECT_EQ(zones, b->MaxHP()) << "a duel for every hit it can take";
        EXPECT_EQ(level.GetWinCon(), Level::WinCon::DefeatAllEnemies) << "the boss's death ends its level";
      }
    }
    bossLevels += boss;
  }
  EXPECT_EQ(rigs.size(), 4u) << "normal, ladder, rope and jumpsuit tracks";
  EXPECT_EQ(wins.size(), 2u);
  EXPECT_EQ(guns.size(), 3u) << "enemies with handguns, rifles and shotguns";
  EXPECT_GE(verticalSections, 5);
  EXPECT_GE(appearing, 5);
  EXPECT_GE(jumpsuits, 4);
  EXPECT_GE(bossLevels, 2);
}

}  // namespace
