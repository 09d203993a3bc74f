// The shipped game played from start to end, headless: the street's duel, then the rooftops'
// lookout and boss, with a deliberate miss that loses the rooftops once and a retry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "game/camera/CameraFollowing.h"
#include "game/enemies/Boss.h"
#include "game/level/Score.h"
#include "tests/app/GameDriver.h"

namespace {

using testing_support::GameDriver;
using State = LevelManager::LevelState;

class GamePlay : public ::testing::Test {
 protected:
  std::int32_t Saved(const char* key) const {
    const std::string s = store->GetString(key);
    return s.empty() ? 0 : std::stoi(s);
  }
  std::string Text(const char* object) const {
    return game.Object(object).GetComponentInChildren<engine::TextLabel>()->Text();
  }
  void StartLevel() {
    ASSERT_TRUE(game.Shown("Play button"));
    game.TapOn("Play button");
    EXPECT_FALSE(game.Shown("Play button"));
    EXPECT_GT(game.Manager().Player()->CurrentSpeed(), 0.0f);
  }

  std::shared_ptr<testing_support::MemoryStore> store = std::make_shared<testing_support::MemoryStore>();
  testing_support::TestWorld world;
  GameDriver game{world, store};
};

TEST_F(GamePlay, TheStreetAndTheRooftopsArePlayedThroughTheirDuelsAndALossRestartsTheRooftops) {
  world.Frames(3);
  LevelManager& manager = game.Manager();
  ASSERT_EQ(manager.CurrentLevelIndex(), 0);
  EXPECT_EQ(manager.CurrentLevel()->gameObject().Name(), "Street");

  // The street: one duel, then the finish line.
  StartLevel();
  Enemy* gunman = game.WinNextDuel(GameDriver::Aim::Head);
  ASSERT_NE(gunman, nullptr) << "no duel on the street";
  ASSERT_TRUE(game.RunUntil([&] { return gunman->Dead(); }, 2));
  const std::int32_t streetScore = gunman->LastScore();
  EXPECT_EQ(streetScore, 2);  // a headshot on the first level
  ASSERT_TRUE(game.RunUntil([&] { return manager.State() == State::Won; }, 10)) << "the runner never reached the finish";
  world.Frames(2);  // saving resumes on the next turns
  EXPECT_EQ(Saved("LevelsCompleted"), 1);
  EXPECT_EQ(Saved("ScoreAmount"), streetScore);
  EXPECT_EQ(Text("Score label"), std::to_string(streetScore));
  ASSERT_TRUE(game.Shown("Continue button"));
  EXPECT_EQ(Text("Continue button"), "NEXT");

  // The rooftops, lost at the first duel by a shot well off the lookout.
  game.TapOn("Continue button");
  world.Frames(3);
  ASSERT_EQ(manager.CurrentLevelIndex(), 1);
  Level* rooftops = manager.CurrentLevel();
  EXPECT_EQ(rooftops->gameObject().Name(), "Rooftops");
  EXPECT_EQ(Text("Level counter"), "LEVEL 1");
  engine::GameObject* lookout = nullptr;
  for (Enemy* e : rooftops->gameObject().GetComponentsInChildren<Enemy>(true))
    if (e->gameObject().Name() == "Lookout") lookout = &e->gameObject();
  ASSERT_NE(lookout, nullptr);
  EXPECT_FALSE(lookout->ActiveSelf()) << "the lookout shows itself before its appearing zone";
  StartLevel();
  Enemy* missed = game.MissNextDuel();
  ASSERT_NE(missed, nullptr) << "no duel in the rooftops' alley";
  EXPECT_EQ(missed->gameObject().Name(), "Lookout");
  ASSERT_TRUE(game.RunUntil([&] { return manager.State() == State::Lost; }, 4)) << "the lookout did not fire back";
  EXPECT_FALSE(missed->Dead());
  ASSERT_TRUE(game.Shown("Continue button"));
  EXPECT_EQ(Text("Continue button"), "RETRY");
  game.TapOn("Continue button");
  world.Frames(3);
  EXPECT_EQ(manager.CurrentLevel(), rooftops);  // restarted in place
  EXPECT_EQ(manager.State(), State::InPlay);
  EXPECT_EQ(Saved("LevelsCompleted"), 1);
  EXPECT_FALSE(lookout->ActiveSelf()) << "the restart left the lookout out";

  // The retry, won: the lookout, the ladder, then the boss duel after duel.
  StartLevel();
  std::int32_t rooftopScore = 0;
  Enemy* first = game.WinNextDuel(GameDriver::Aim::Body);
  ASSERT_EQ(first, missed);
  ASSERT_TRUE(game.RunUntil([&] { return first->Dead(); }, 2));
  rooftopScore += first->LastScore();
  EXPECT_EQ(first->LastScore(), 2);  // a body hit on the second level

  // The climb is seen centred on the ladder, the roof from the following view again.
  const auto view = [&] { return CameraFollowing::OfMainCamera(world)->CurrentState(); };
  const engine::Transform& runner = game.Runner().transform();
  ASSERT_TRUE(game.RunUntil([&] { return runner.Position().y > 4; }, 6)) << "the runner never climbed";
  EXPECT_EQ(view(), CameraFollowing::State::Vertical);
  ASSERT_TRUE(game.RunUntil([&] { return runner.Position().y > 9.9f && runner.Position().x > 27; }, 6));
  EXPECT_EQ(view(), CameraFollowing::State::Following);

  // Three body hits: two teleports, each to the point of the next duel, and the last one kills.
  auto* boss = dynamic_cast<Boss*>(world.Find("Boss")->GetComponent<Enemy>());
  ASSERT_NE(boss, nullptr);
  std::vector<std::int32_t> hp;
  std::vector<float> dueledAt;
  for (int duel = 0; duel < 3; ++duel) {
    Enemy* target = game.WinNextDuel(GameDriver::Aim::Body, 12);
    ASSERT_EQ(target, boss) << "duel " << duel << " was not against the boss";
    dueledAt.push_back(boss->transform().Position().x);
    ASSERT_TRUE(game.RunUntil([&] { return boss->CurrentHP() < (hp.empty() ? boss->MaxHP() : hp.back()); }, 2));
    hp.push_back(boss->CurrentHP());
    rooftopScore += boss->LastScore();
  }
  EXPECT_EQ(hp, (std::vector<std::int32_t>{2, 1, 0}));
  EXPECT_TRUE(boss->Dead());
  EXPECT_EQ(dueledAt, (std::vector<float>{36, 47, 58}));
  ASSERT_TRUE(game.RunUntil([&] { return manager.State() == State::Won; }, 2));
  world.Frames(2);
  EXPECT_EQ(Saved("LevelsCompleted"), 2);
  EXPECT_EQ(Saved("ScoreAmount"), streetScore + rooftopScore);
  EXPECT_TRUE(game.Shown("Boss HP bar"));

  // Past the end of the list the loop skips the first level.
  game.TapOn("Continue button");
  world.Frames(3);
  EXPECT_EQ(manager.CurrentLevelIndex(), 1);
  EXPECT_EQ(Text("Level counter"), "LEVEL 2");
  EXPECT_FALSE(game.Shown("Boss HP bar"));
}

}  // namespace
