// The shipped campaign played level by level through the real game, as a player who hits:
// every level is won within 20 to 60 seconds with every duel's enemy in the picture, and
// together the levels hold every kind of track, camera section, win, enemy and boss the game has.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "app/LevelSight.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/duel/TutorialLocker.h"
#include "game/enemies/Boss.h"
#include "game/enemies/BossTPPoint.h"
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

// Where a fighter's drawn shapes span a phone's picture (540 x 960), in its -1 to 1 coordinates.
struct Span {
  float left = 1, right = -1, bottom = 1, top = -1;
  float Height() const { return (top - bottom) / 2; }  // as a share of the picture's height
};
Span OnPhone(const engine::Camera& eye, const engine::GameObject& who) {
  const glm::mat4 m = eye.ProjectionMatrix(540.0f / 960.0f) * eye.ViewMatrix();
  Span s;
  for (const glm::vec3& p : app::DrawnCorners(who)) {
    const glm::vec4 clip = m * glm::vec4(p, 1);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    s.left = std::min(s.left, ndc.x);
    s.right = std::max(s.right, ndc.x);
    s.bottom = std::min(s.bottom, ndc.y);
    s.top = std::max(s.top, ndc.y);
  }
  return s;
}

// The parameter is both the number of levels already won and the index of the level to play.
class EveryLevel : public ::testing::TestWithParam<int> {};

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
  while (!won() && c.world.time().UnscaledTime() - start < 75) {
    // The next duel, or the win, within the time a level may last.
    if (!game.RunUntil([&] { return won() || game.Swinging(); }, 60)) break;
    if (won()) break;
    // At the moment the laser first lies on him, the duel's enemy and the runner both stand in a
    // phone's picture, clear of the top bar, each at least a fifth of its height, and nothing of
    // the level hides the enemy's head or chest from the camera.
    Enemy* enemy = game.DuelZone()->TargetEnemy();
    ASSERT_TRUE(game.RunUntil([&] { return game.LaserEnemy() == enemy; }, 4))
        << "duel " << duels + 1 << " of " << manager.CurrentLevel()->gameObject().Name() << " never put the laser on its enemy";
    const engine::Camera* eye = engine::Camera::Main(c.world);
    ASSERT_NE(eye, nullptr);
    const std::string where = manager.CurrentLevel()->gameObject().Name() + " duel " + std::to_string(duels + 1);
    for (const engine::GameObject* who : {&enemy->gameObject(), &game.Runner().gameObject()}) {
      const Span s = OnPhone(*eye, *who);
      EXPECT_TRUE(s.left > -0.95f && s.right < 0.95f && s.bottom > -0.9f && s.top < 0.75f)
          << who->Name() << " is off the picture at " << where << ": x " << s.left << " to " << s.right << ", y " << s.bottom
          << " to " << s.top;
      EXPECT_GE(s.Height(), 0.2f) << who->Name() << " stands " << s.Height() * 100 << " % of the picture's height at " << where;
      std::printf("%s: %s %.0f %% high\n", where.c_str(), who->Name().c_str(), s.Height() * 100);
    }
    // The scenery, without the fighters (the fallen ones of earlier duels included).
    std::vector<const engine::GameObject*> fighters;
    for (const Enemy* e : manager.CurrentLevel()->gameObject().GetComponentsInChildren<Enemy>(true))
      fighters.push_back(&e->gameObject());
    const std::vector<const engine::MeshRenderer*> scenery = app::SceneryShapes(manager.CurrentLevel()->gameObject(), fighters);
    const glm::vec3 head = enemy->HeadCollider()->transform().Position();
    for (const glm::vec3 part : {head, head - glm::vec3(0, 0.45f, 0)}) {
      const auto blocker = app::FirstInTheWay(scenery, eye->transform().Position(), part);
      EXPECT_FALSE(blocker) << blocker->shape->gameObject().Name() << " of "
                            << blocker->shape->transform().Parent()->gameObject().Name() << " stands between the camera and "
                            << enemy->gameObject().Name() << " at " << where;
    }
    Enemy* target = game.WinNextDuel();
    ASSERT_EQ(target, enemy);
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


// The shipped sway and each duel's geometry leave a careful player time to choose: with the
// pistol, in every duel of the campaign, one whole crossing of the enemy keeps the laser on his
// body for at least 0.4 s and on his head for at least 0.1 s.
TEST_P(EveryLevel, GivesTheLaserTimeOnTheBodyAndTheHeadOfEveryEnemy) {
  Campaign c(GetParam());
  GameDriver& game = *c.game;
  LevelManager& manager = game.Manager();
  ASSERT_TRUE(game.Open("Inventory screen"));
  game.Play();
  const auto won = [&] { return manager.State() == State::Won; };
  for (int duel = 1; !won(); ++duel) {
    ASSERT_TRUE(game.RunUntil([&] { return won() || game.Swinging(); }, 60))
        << "no duel " << duel << ", the level's state " << static_cast<int>(manager.State());
    if (won()) break;
    Enemy* enemy = game.DuelZone()->TargetEnemy();
    const std::string where = manager.CurrentLevel()->gameObject().Name() + " duel " + std::to_string(duel);
    if (game.DuelZone()->Rigged) {  // the tutorial's sway stops on him by itself
      ASSERT_EQ(game.WinNextDuel(), enemy) << where;
      continue;
    }
    // Off him, then across him once, timed by the game's own clock.
    ASSERT_TRUE(game.RunUntil([&] { return game.LaserEnemy() != enemy; }, 6)) << where;
    ASSERT_TRUE(game.RunUntil([&] { return game.LaserEnemy() == enemy; }, 6)) << where;
    double body = 0, head = 0;
    while (game.LaserEnemy() == enemy) {
      bool onHead = false;
      game.LaserEnemy(&onHead);
      const double before = c.world.time().TimeSinceStart();
      c.world.Frame();
      (onHead ? head : body) += c.world.time().TimeSinceStart() - before;
    }
    constexpr double kStepTolerance = 1e-6;  // the sums of whole physics steps
    EXPECT_GE(body + kStepTolerance, 0.4) << where << ": the laser crosses the body in " << body << " s";
    EXPECT_GE(head + kStepTolerance, 0.1) << where << ": the laser crosses the head in " << head << " s";
    std::printf("%s: body %.2f s, head %.2f s\n", where.c_str(), body, head);
    // Then the shot, with the laser across his chest.
    ASSERT_TRUE(game.RunUntil([&] { return game.LaserEnemy() == enemy && game.LaserMissDistance(*enemy) < 0.5f; }, 6)) << where;
    game.TapScreen();
    ASSERT_TRUE(game.RunUntil([&] { return !game.Swinging(); }, 3)) << where;
  }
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
    for (auto* trigger : root.GetComponentsInChildren<CameraSwitchingTrigger>()) verticalSections += trigger->Anchor() != nullptr;
    appearing += static_cast<int>(root.GetComponentsInChildren<EnemyAppearingZone>().size());
    bool boss = false;
    for (Enemy* e : root.GetComponentsInChildren<Enemy>(true)) {
      // Every enemy stands on something drawn (one in a jumpsuit flies), and a boss at each of
      // its points too.
      if (!e->GetJumpsuite()) {
        const std::vector<const engine::MeshRenderer*> ground = app::SceneryShapes(root, {&e->gameObject()}, true);
        std::vector<glm::vec3> stands{e->transform().Position()};
        if (dynamic_cast<Boss*>(e))
          for (const BossTPPoint* p : level.BossTPPoints()) stands.push_back(p->transform().Position());
        const float below = e->transform().Position().y - app::FeetOf(e->gameObject());
        for (const glm::vec3& at : stands)
          EXPECT_TRUE(app::GroundUnder(ground, at - glm::vec3(0, below, 0), 0.3f))
              << e->gameObject().Name() << " stands on nothing at " << at.x << ", " << at.y << ", " << at.z;
      }
      if (e->Gun() && e->Gun()->Config()) guns.insert(e->Gun()->Config()->gunStance);
      jumpsuits += e->GetJumpsuite() != nullptr;
      if (auto* b = dynamic_cast<Boss*>(e)) {
        boss = true;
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
