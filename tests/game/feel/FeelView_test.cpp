// What a player sees of the hit feedback in the shipped game, rendered through a real GL
// context (SDL's offscreen driver): the muzzle flash of the street duel's shot, the flash
// at the enemy's head when it lands, and the enemy falling. Written to
// build/screenshots/feel-muzzle.png, feel-headshot.png and feel-fall.png.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animation/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "game/feel/FeelEffect.h"
#include "game/feel/HitFeedback.h"
#include "game/feel/SoundEffects.h"
#include "shell/screens/SettingsScreen.h"
#include "tests/app/GameDriver.h"
#include "tests/game/support/SharedWindow.h"

namespace {

class FeelView : public ::testing::Test {
 protected:
  void SetUp() override {
    window = testing_support::SharedWindow(error);
    ASSERT_TRUE(window) << error;
    engine::RegisterRenderComponents();
    // Past the tutorial, whose first duels lock the laser on the trainee's body: the street.
    store->SetString(LevelManager::LevelsCompletedKey, "1");
    game = std::make_unique<testing_support::GameDriver>(world, store);
    renderer = &world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    size = window->DrawableSize();
    engine::InstallUi(world).SetScreenSize(glm::vec2(size));
    renderer->SetViewportSize(size);
  }

  // Draws a frame and writes it; returns the picture.
  engine::PixelImage Shot(const std::string& name) {
    world.Frame();
    engine::PixelImage img = renderer->ReadPixels();
    window->SwapBuffers();
    const auto folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    EXPECT_TRUE(engine::WritePng(path, img, error)) << error;
    return img;
  }
  // Pixels that pass, below the top bar and above the bottom of the screen.
  template <class Pass>
  int Count(const engine::PixelImage& img, Pass pass) const {
    int n = 0;
    for (int y = size.y / 8; y < size.y * 7 / 8; ++y)
      for (int x = 0; x < size.x; ++x) n += pass(img.At(x, y)) ? 1 : 0;
    return n;
  }
  bool Plays(const char* effect) const {
    for (engine::GameObject* root : world.RootObjects())
      for (FeelEffect* e : root->GetComponentsInChildren<FeelEffect>(true))
        if (e->Playing() && e->gameObject().Name() == effect) return true;
    return false;
  }

  std::string error;
  std::shared_ptr<testing_support::MemoryStore> store = std::make_shared<testing_support::MemoryStore>();
  engine::IWindow* window = nullptr;
  glm::ivec2 size{0};
  testing_support::TestWorld world;
  std::unique_ptr<testing_support::GameDriver> game;
  engine::RenderSystem* renderer = nullptr;
};

// The flashes' hot yellow, which nothing else of the street has.
const auto kFlash = [](const std::uint8_t* p) { return p[0] > 225 && p[1] > 180 && p[2] < 170; };

TEST_F(FeelView, TheShotFlashesTheHeadshotBurstsAndTheEnemyFalls) {
  world.Frames(3);
  game->AgreeToTerms();
  world.Frames(2);
  game->Play();
  const int before = [&] {
    EXPECT_TRUE(game->RunUntil([&] { return game->Swinging(); }, 8));
    return Count(Shot("feel-before"), kFlash);
  }();
  std::filesystem::remove(std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots" / "feel-before.png");

  Enemy* enemy = game->WinNextDuel(testing_support::GameDriver::Aim::Head);
  ASSERT_NE(enemy, nullptr);
  ASSERT_TRUE(Plays("Muzzle flash"));
  EXPECT_GT(Count(Shot("feel-muzzle"), kFlash), before + 20);

  ASSERT_TRUE(game->RunUntil([&] { return Plays("Headshot flash"); }, 2));
  world.Frames(2);
  EXPECT_GT(Count(Shot("feel-headshot"), kFlash), before + 100);

  HitFeedback* feel = HitFeedback::InScene(world);
  ASSERT_NE(feel, nullptr);
  EXPECT_TRUE(feel->Falling(*enemy));
  world.Frames(24);
  Shot("feel-fall");
}

// The lost screen comes up once the runner lies on the street, not while it stands.
TEST_F(FeelView, TheLostScreenComesUpOnceTheRunnerHasFallen) {
  world.Frames(3);
  game->AgreeToTerms();
  world.Frames(2);
  game->Play();
  ASSERT_NE(game->MissNextDuel(), nullptr);
  HitFeedback* feel = HitFeedback::InScene(world);
  ASSERT_NE(feel, nullptr);
  Player& runner = game->Runner();
  const engine::GameObject* head = testing_support::GameDriver::Descendant(&runner.gameObject(), "Head");
  ASSERT_NE(head, nullptr);
  const float standing = head->transform().Position().y - runner.transform().Position().y;
  ASSERT_TRUE(game->RunUntil([&] { return feel->Falling(runner); }, 4));
  world.Frames(35);
  Shot("feel-runner-fall");
  EXPECT_FALSE(game->Open("Lost screen"));
  ASSERT_TRUE(game->RunUntil([&] { return game->Open("Lost screen"); }, 3));
  EXPECT_LT(head->transform().Position().y - runner.transform().Position().y, standing * 0.4f);

  // A restart stands the runner up, posed by its animator again, and the duel can be won.
  game->Press("Lost screen", "Restart button");
  world.Frames(3);
  EXPECT_FALSE(feel->Falling(runner));
  EXPECT_TRUE(runner.GetComponent<engine::Animator>()->Enabled());
  EXPECT_NEAR(head->transform().Position().y - runner.transform().Position().y, standing, 0.3f);
  game->Play();
  EXPECT_NE(game->WinNextDuel(), nullptr);
}

// The testers switch the effects off and on again on their panel; the choice is stored.
TEST_F(FeelView, TheTestersPanelSwitchesTheEffects) {
  world.Frames(3);
  game->AgreeToTerms();
  world.Frames(2);
  HitFeedback* feel = HitFeedback::InScene(world);
  ASSERT_NE(feel, nullptr);
  ASSERT_TRUE(feel->EffectsOn());
  game->PressTool("Debug toggle");
  game->PressTool("Effects toggle");
  EXPECT_FALSE(feel->EffectsOn());
  EXPECT_EQ(store->GetString(HitFeedback::kEffectsOnKey), "false");
  Shot("feel-tools");
  game->PressTool("Debug toggle");

  EXPECT_TRUE(game->Open("Inventory screen"));
  EXPECT_FALSE(game->Shown("Debug panel"));
  game->Play();
  EXPECT_FALSE(game->Open("Inventory screen"));
  ASSERT_NE(game->WinNextDuel(), nullptr);
  world.Frames(20);
  EXPECT_EQ(feel->PlayingEffects(), 0);
  EXPECT_FALSE(Plays("Muzzle flash"));

  game->PressTool("Debug toggle");
  game->PressTool("Effects toggle");
  EXPECT_TRUE(feel->EffectsOn());
  EXPECT_EQ(store->GetString(HitFeedback::kEffectsOnKey), "true");
}

// The settings' sound toggle and the game's sound keep one stored choice; one stored by the
// settings screen alone, as before, is taken over once.
TEST(SoundSetting, TheToggleShowsAndSwitchesTheGamesOneStoredChoice) {
  using TavrinDemo::BasicScreens::SettingsScreen;
  for (const bool mutedBefore : {true, false}) {
    SCOPED_TRACE(mutedBefore ? "muted before" : "sound on before");
    testing_support::TestWorld world;
    auto store = std::make_shared<testing_support::MemoryStore>();
    store->SetString(SettingsScreen::SoundMutedKey, mutedBefore ? "true" : "false");
    testing_support::GameDriver game(world, store);
    world.Frames(3);
    const SoundEffects& sound = *game.Object("Sound Effects").GetComponent<SoundEffects>();
    const SettingsScreen& settings = *game.Object("Settings screen").GetComponent<SettingsScreen>();
    EXPECT_EQ(sound.SoundOn(), !mutedBefore);
    EXPECT_EQ(settings.SoundOn(), !mutedBefore);
    EXPECT_EQ(store->GetString(SoundEffects::kSoundOnKey), mutedBefore ? "false" : "true");
    EXPECT_FALSE(store->HasKey(SettingsScreen::SoundMutedKey));

    // The next run reads the one choice; the toggle flips it and shows it.
    testing_support::TestWorld again;
    testing_support::GameDriver next(again, store);
    again.Frames(3);
    SoundEffects& nextSound = *next.Object("Sound Effects").GetComponent<SoundEffects>();
    SettingsScreen& nextSettings = *next.Object("Settings screen").GetComponent<SettingsScreen>();
    EXPECT_EQ(nextSettings.SoundOn(), !mutedBefore);
    nextSettings.SetSoundOn(mutedBefore);
    EXPECT_EQ(nextSound.SoundOn(), mutedBefore);
    nextSound.SetSoundOn(!mutedBefore);  // a switch made elsewhere shows on the toggle
    EXPECT_EQ(nextSettings.SoundOn(), !mutedBefore);
    EXPECT_FALSE(store->HasKey(SettingsScreen::SoundMutedKey));
  }
}

}  // namespace
