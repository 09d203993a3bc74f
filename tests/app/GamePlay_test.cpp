// The shipped game played headless through its screens, past the tutorial: the consent, the
// inventory, the street's duels, the win screen, then the rooftops' lookout and boss, with a
// deliberate miss that loses the rooftops once and a restart from the lost screen; and the
// pause, the main menu and the settings around a level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "game/camera/CameraFollowing.h"
#include "game/enemies/Boss.h"
#include "game/feel/SoundEffects.h"
#include "shell/screens/SettingsScreen.h"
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
  std::string Text(const char* object) const { return game.Object(object).GetComponentInChildren<engine::TextLabel>()->Text(); }
  // The inventory is up before every level; the cheapest gun is in the runner's hands.
  void StartLevel() {
    ASSERT_TRUE(game.Open("Inventory screen"));
    EXPECT_FALSE(game.Open("Game screen") && game.Open("Win screen"));
    game.Play();
    EXPECT_FALSE(game.Open("Inventory screen"));
    EXPECT_TRUE(game.Open("Game screen"));
    EXPECT_EQ(game.Runner().Gun()->GetName(), "Pistol");
    world.Frame();
    EXPECT_GT(game.Manager().Player()->CurrentSpeed(), 0.0f);
  }

  // A player who has played the tutorial: play starts on the street.
  static std::shared_ptr<testing_support::MemoryStore> PastTheTutorial() {
    auto s = std::make_shared<testing_support::MemoryStore>();
    s->SetString(LevelManager::LevelsCompletedKey, "1");
    return s;
  }

  std::shared_ptr<testing_support::MemoryStore> store = PastTheTutorial();
  testing_support::TestWorld world;
  GameDriver game{world, store};
};

TEST_F(GamePlay, TheStreetAndTheRooftopsArePlayedThroughTheirDuelsAndALossRestartsTheRooftops) {
  world.Frames(3);
  LevelManager& manager = game.Manager();
  ASSERT_EQ(manager.CurrentLevelIndex(), 1);
  EXPECT_EQ(manager.CurrentLevel()->gameObject().Name(), "Street");

  // Until the player agrees to the terms they come first; time stands still, and the
  // inventory under the consent takes no press.
  ASSERT_TRUE(game.Open("Consent screen"));
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  game.Press("Inventory screen", "Play button");
  EXPECT_TRUE(game.Open("Inventory screen"));
  game.AgreeToTerms();
  world.Frames(2);
  EXPECT_FALSE(game.Open("Consent screen"));
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  EXPECT_EQ(store->GetString("playerAgreeWithTerm"), "true");

  // The street: the first gunman by a headshot, the others as the laser comes, then the finish.
  StartLevel();
  Enemy* gunman = game.WinNextDuel(GameDriver::Aim::Head);
  ASSERT_NE(gunman, nullptr) << "no duel on the street";
  ASSERT_TRUE(game.RunUntil([&] { return gunman->Dead(); }, 2));
  EXPECT_EQ(gunman->LastScore(), 4);  // a headshot on the level at index 1
  std::int32_t streetScore = gunman->LastScore();
  const auto finish = [&](std::int32_t& score) {
    while (manager.State() != State::Won) {
      if (!game.RunUntil([&] { return manager.State() == State::Won || game.Swinging(); }, 20)) return false;
      if (manager.State() == State::Won) break;
      Enemy* next = game.WinNextDuel();
      if (!next || !game.RunUntil([&] { return next->Dead(); }, 2)) return false;
      score += next->LastScore();
    }
    return true;
  };
  ASSERT_TRUE(finish(streetScore)) << "the runner never reached the finish";
  world.Frames(2);  // saving resumes on the next turns
  EXPECT_EQ(Saved("LevelsCompleted"), 2);
  EXPECT_EQ(Saved("ScoreAmount"), streetScore);
  EXPECT_EQ(Text("Score label"), std::to_string(streetScore));
  ASSERT_TRUE(game.Open("Win screen"));
  EXPECT_FALSE(game.Open("Lost screen"));

  // Next is the following level of the list, at its inventory.
  game.Press("Win screen", "Next button");
  EXPECT_FALSE(game.Open("Win screen"));
  world.Frames(3);
  ASSERT_EQ(manager.CurrentLevelIndex(), 2);
  EXPECT_EQ(Text("Level counter"), "LEVEL 2");
  EXPECT_TRUE(game.Open("Inventory screen"));

  // The testers' level grid jumps to the rooftops; lost at the first duel by a shot well off
  // the lookout.
  manager.StartRoutine(manager.LoadLevelRoutine(5));
  world.Frames(3);
  ASSERT_EQ(manager.CurrentLevelIndex(), 5);
  Level* rooftops = manager.CurrentLevel();
  EXPECT_EQ(rooftops->gameObject().Name(), "Rooftops");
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
  ASSERT_TRUE(game.RunUntil([&] { return game.Open("Lost screen"); }, 2));  // after the runner's fall
  EXPECT_FALSE(game.Open("Last chance screen"));
  EXPECT_FALSE(game.Open("Win screen"));
  game.Press("Lost screen", "Restart button");
  EXPECT_FALSE(game.Open("Lost screen"));
  world.Frames(3);
  EXPECT_EQ(manager.CurrentLevel(), rooftops);  // restarted in place
  EXPECT_EQ(manager.State(), State::InPlay);
  EXPECT_EQ(Saved("LevelsCompleted"), 2);
  EXPECT_FALSE(lookout->ActiveSelf()) << "the restart left the lookout out";

  // The retry, won: the gunmen of the alley, the ladder, then the boss duel after duel.
  StartLevel();
  std::int32_t rooftopScore = 0;
  Enemy* first = game.WinNextDuel(GameDriver::Aim::Body);
  ASSERT_EQ(first, missed);
  ASSERT_TRUE(game.RunUntil([&] { return first->Dead(); }, 2));
  rooftopScore += first->LastScore();
  EXPECT_EQ(first->LastScore(), 6);  // a body hit on the level at index 5
  for (int duel = 0; duel < 4; ++duel) {
    Enemy* guard = game.WinNextDuel(GameDriver::Aim::Body);
    ASSERT_NE(guard, nullptr) << "alley duel " << duel;
    ASSERT_TRUE(game.RunUntil([&] { return guard->Dead(); }, 2));
    rooftopScore += guard->LastScore();
  }

  // The climb is seen centred on the ladder, the roof from the following view again.
  const auto view = [&] { return CameraFollowing::OfMainCamera(world)->CurrentState(); };
  const engine::Transform& runner = game.Runner().transform();
  ASSERT_TRUE(game.RunUntil([&] { return runner.Position().y > 4; }, 6)) << "the runner never climbed";
  EXPECT_EQ(view(), CameraFollowing::State::Vertical);
  ASSERT_TRUE(game.RunUntil([&] { return runner.Position().y > 9.9f && runner.Position().x > 177; }, 6));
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
  EXPECT_EQ(dueledAt, (std::vector<float>{185, 196, 207}));
  ASSERT_TRUE(game.RunUntil([&] { return manager.State() == State::Won; }, 2));
  world.Frames(2);
  EXPECT_EQ(Saved("LevelsCompleted"), 3);
  EXPECT_EQ(Saved("ScoreAmount"), streetScore + rooftopScore);
  EXPECT_TRUE(game.Shown("Boss HP bar"));

  // The next level follows the completed count, not the level jumped to.
  ASSERT_TRUE(game.Open("Win screen"));
  game.Press("Win screen", "Next button");
  world.Frames(3);
  EXPECT_EQ(manager.CurrentLevelIndex(), 3);
  EXPECT_EQ(Text("Level counter"), "LEVEL 3");
  EXPECT_FALSE(game.Shown("Boss HP bar"));
  EXPECT_TRUE(game.Open("Inventory screen"));
}

TEST_F(GamePlay, PauseResumesTheRunAndTheMenuLeadsToTheSettingsAndBackIntoTheLevel) {
  world.Frames(3);
  game.AgreeToTerms();
  world.Frames(2);
  StartLevel();
  world.Frames(10);

  // The pause button stops the run where it is, the continue button runs on; the back key
  // does the same.
  const engine::Transform& runner = game.Runner().transform();
  game.Press("Game screen", "Pause button");
  ASSERT_TRUE(game.Open("Pause screen"));
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  const glm::vec3 pausedAt = runner.Position();
  world.Frames(20);
  EXPECT_EQ(runner.Position(), pausedAt);
  game.Press("Pause screen", "Continue button");
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_TRUE(game.Open("Game screen"));
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  world.Frames(5);
  EXPECT_NE(runner.Position(), pausedAt);
  world.input().TapKey(engine::Key::Escape);
  world.Frame();
  ASSERT_TRUE(game.Open("Pause screen"));
  world.input().TapKey(engine::Key::Escape);
  world.Frame();
  EXPECT_FALSE(game.Open("Pause screen"));

  // The menu, the settings over it, closed by their button and by the back key.
  game.Press("Game screen", "Pause button");
  game.Press("Pause screen", "Menu button");
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  EXPECT_FALSE(game.Open("Pause screen"));
  EXPECT_FALSE(game.Open("Game screen"));
  ASSERT_TRUE(game.Open("Main menu screen"));
  game.Press("Main menu screen", "Settings button");
  ASSERT_TRUE(game.Open("Settings screen"));
  // The sound toggle silences the game at once, and the next press brings the sound back.
  const SoundEffects& sound = *game.Object("Sound Effects").GetComponent<SoundEffects>();
  ASSERT_TRUE(sound.SoundOn());
  game.Press("Settings screen", "Sound toggle");
  world.Frames(2);
  EXPECT_FALSE(sound.SoundOn());
  EXPECT_EQ(store->GetString(SoundEffects::kSoundOnKey), "false");  // the one stored choice
  EXPECT_FALSE(store->HasKey(TavrinDemo::BasicScreens::SettingsScreen::SoundMutedKey));
  game.Press("Settings screen", "Sound toggle");
  EXPECT_TRUE(sound.SoundOn());
  game.Press("Settings screen", "Close button");
  EXPECT_FALSE(game.Open("Settings screen"));
  game.Press("Main menu screen", "Settings button");
  world.input().TapKey(engine::Key::Escape);
  world.Frame();
  EXPECT_FALSE(game.Open("Settings screen"));
  EXPECT_TRUE(game.Open("Main menu screen"));

  // Play from the menu restarts the level at its inventory.
  Level* street = game.Manager().CurrentLevel();
  game.Press("Main menu screen", "Play button");
  world.Frames(3);
  EXPECT_FALSE(game.Open("Main menu screen"));
  EXPECT_EQ(game.Manager().CurrentLevel(), street);
  EXPECT_EQ(game.Manager().State(), State::InPlay);
  StartLevel();
  EXPECT_NE(game.WinNextDuel(), nullptr) << "no duel after the menu";
}

// The game leaving the screen (a hidden tab, a phone's home button) pauses a play, and only a
// play: the consent and the menu stay as they are, and a pause already up stays up.
TEST_F(GamePlay, GoingToTheBackgroundPausesAPlayAndNothingElse) {
  world.Frames(3);
  world.input().SendToBackground();
  world.Frame();
  EXPECT_TRUE(game.Open("Consent screen"));
  EXPECT_FALSE(game.Open("Pause screen"));
  game.AgreeToTerms();
  world.Frames(2);
  StartLevel();
  world.input().SendToBackground();
  world.Frame();
  ASSERT_TRUE(game.Open("Pause screen"));
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  world.input().SendToBackground();
  world.Frames(2);
  EXPECT_TRUE(game.Open("Pause screen"));
  game.Press("Pause screen", "Menu button");
  ASSERT_TRUE(game.Open("Main menu screen"));
  world.input().SendToBackground();
  world.Frame();
  EXPECT_TRUE(game.Open("Main menu screen"));
  EXPECT_FALSE(game.Open("Pause screen"));
}

TEST_F(GamePlay, TheInventoryKeepsTheChosenGunOnATapOfALockedOneAndShowsItsPrice) {
  world.Frames(3);
  game.AgreeToTerms();
  world.Frames(2);
  ASSERT_TRUE(game.Open("Inventory screen"));
  game.PressGun("Revolver");  // 20 points; a fresh install has none
  world.Frames(5);
  EXPECT_EQ(game.Runner().Gun()->GetName(), "Pistol");
  const engine::RectTransform* popup = game.GunCell("Revolver").InfoPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->gameObject().ActiveInHierarchy());
}

}  // namespace

namespace {

TEST_F(GamePlay, TheTestersToolsOpenByF1OrTheirControlAndReachTheInventoryTheGunsAndTheLevels) {
  world.Frames(3);
  game.AgreeToTerms();
  world.Frames(2);
  const auto panelShown = [&] { return game.Shown("Debug panel"); };
  ASSERT_FALSE(panelShown());
  world.input().TapKey(engine::Key::F1);
  world.Frame();
  EXPECT_TRUE(panelShown());
  game.PressTool("Debug toggle");
  EXPECT_FALSE(panelShown());
  game.PressTool("Debug toggle");
  ASSERT_TRUE(panelShown());

  // The inventory toggled from the panel, and every gun unlocked.
  ASSERT_TRUE(game.Open("Inventory screen"));
  game.PressTool("Inventory button");
  EXPECT_FALSE(game.Open("Inventory screen"));
  game.PressTool("Inventory button");
  EXPECT_TRUE(game.Open("Inventory screen"));
  ASSERT_FALSE(game.GunCell("Scattergun").Equipable()->IsUnlocked());
  game.PressTool("Unlock all button");
  world.Frames(2);
  EXPECT_TRUE(game.GunCell("Scattergun").Equipable()->IsUnlocked());

  // The level grid jumps to the rooftops, which come in at their inventory.
  game.PressTool("Levels button");
  world.Frame();  // the grid lays its cells out
  std::vector<engine::GameObject*> cells;
  for (engine::Transform* t : game.Object("Level grid").transform().Children()) cells.push_back(&t->gameObject());
  ASSERT_EQ(cells.size(), 13u);
  ASSERT_TRUE(game.Shown("Level grid"));
  game.Tap(cells[5]->GetComponent<engine::RectTransform>()->ScreenRect().Center());
  world.Frames(3);
  EXPECT_EQ(game.Manager().CurrentLevelIndex(), 5);
  EXPECT_EQ(game.Manager().CurrentLevel()->gameObject().Name(), "Rooftops");
  EXPECT_FALSE(game.Shown("Level grid"));
  EXPECT_TRUE(game.Open("Inventory screen"));
}

}  // namespace

namespace {

TEST_F(GamePlay, APauseInAHeadshotsSlowMotionHoldsUntilContinueAndThenRunsAtFullPace) {
  world.Frames(3);
  game.AgreeToTerms();
  world.Frames(2);
  StartLevel();
  ASSERT_NE(game.WinNextDuel(GameDriver::Aim::Head), nullptr);
  ASSERT_TRUE(game.RunUntil([&] { return world.time().TimeScale() == 0.5f; }, 1)) << "no headshot slow motion";
  game.Press("Game screen", "Pause button");
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  // The slow motion ends on its real-time clock while the pause screen is up.
  const glm::vec3 pausedAt = game.Runner().transform().Position();
  world.Frames(30);
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  EXPECT_EQ(game.Runner().transform().Position(), pausedAt);
  game.Press("Pause screen", "Continue button");
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
}

}  // namespace
