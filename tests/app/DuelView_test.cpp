// What a player sees of the shipped game, rendered through a real GL context (SDL's offscreen
// driver) at a small and a large phone size: the consent over the street, the inventory with
// a locked gun's price popup, the street duel in slow motion with the laser on the enemy under
// the game overlay, the win screen and, after a deliberate miss in the alleys, the lost
// screen. Written to build/screenshots/<name>-<width>x<height>.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "game/duel/SlowMotionManager.h"
#include "signals/CommonSignals.h"
#include "tests/app/GameDriver.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

// Where a point of the world lands on the screen, in pixels from the top left.
glm::ivec2 OnScreen(const engine::Camera& eye, glm::ivec2 size, glm::vec3 p) {
  const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  const glm::vec4 clip = eye.ProjectionMatrix(aspect) * eye.ViewMatrix() * glm::vec4(p, 1);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(size.x)),
          static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(size.y))};
}

class GameView : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  void SetUp() override {
    window = testing_support::ScreenWindow(error);  // 1080 x 1920; smaller shots use a corner
    ASSERT_TRUE(window) << error;
    engine::RegisterRenderComponents();
    // A player past the tutorial, so the street comes first.
    auto store = std::make_shared<testing_support::MemoryStore>();
    store->SetString(LevelManager::LevelsCompletedKey, "1");
    game = std::make_unique<testing_support::GameDriver>(world, store);
    renderer = &world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    engine::InstallUi(world).SetScreenSize(glm::vec2(size));
    renderer->SetViewportSize(size);
  }

  // Draws a frame and writes it; returns the picture.
  engine::PixelImage Shot(const std::string& name) {
    world.Frame();
    engine::PixelImage img = renderer->ReadPixels();
    window->SwapBuffers();
    const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    path = (folder / (name + "-" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png")).string();
    EXPECT_TRUE(engine::WritePng(path, img, error)) << error;
    EXPECT_EQ(img.width, size.x);
    return img;
  }
  // Pixels of the rows y0 to y1 (from the top) that pass.
  template <class Pass>
  int Count(const engine::PixelImage& img, int y0, int y1, Pass pass) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < size.x; ++x) n += pass(img.At(x, y)) ? 1 : 0;
    return n;
  }

  std::string error;
  std::string path;
  engine::IWindow* window = nullptr;
  glm::ivec2 size = GetParam();
  testing_support::TestWorld world;
  std::unique_ptr<testing_support::GameDriver> game;
  engine::RenderSystem* renderer = nullptr;
};

const auto kYellow = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 110; };
const auto kRed = [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };

TEST_P(GameView, TheConsentInventoryDuelWinAndLostScreensOfTheStreetAndTheAlleys) {
  using testing_support::GameDriver;
  world.Frames(3);
  ASSERT_TRUE(game->Open("Consent screen"));
  Shot("game-consent");
  game->AgreeToTerms();
  world.Frames(2);

  // A locked gun pressed: its price pops up over the cell.
  ASSERT_TRUE(game->Open("Inventory screen"));
  game->PressGun("Revolver");
  world.Frames(12);
  ASSERT_TRUE(game->GunCell("Revolver").InfoPopup()->gameObject().ActiveInHierarchy());
  Shot("game-inventory");
  world.Frames(100);  // the popup goes

  game->Play();
  ASSERT_TRUE(game->RunUntil([&] { return game->Swinging(); }, 8));
  Enemy* enemy = game->DuelZone()->TargetEnemy();
  ASSERT_TRUE(game->RunUntil([&] { return game->LaserEnemy() == enemy; }, 4));
  EXPECT_EQ(SlowMotionManager::Instance->AnimationSpeedModifier, 0.0f);
  const engine::PixelImage duel = Shot("duel");

  // Both fighters are inside the picture, clear of the widgets at the top and the bottom.
  const engine::Camera* eye = engine::Camera::Main(world);
  ASSERT_NE(eye, nullptr);
  for (const engine::Transform* who : {&game->Runner().transform(), &enemy->transform()}) {
    const glm::ivec2 at = OnScreen(*eye, size, who->Position() + glm::vec3(0, who == &enemy->transform() ? 0 : 1, 0));
    EXPECT_GT(at.x, size.x / 20) << path;
    EXPECT_LT(at.x, size.x * 19 / 20) << path;
    EXPECT_GT(at.y, size.y / 8) << path;
    EXPECT_LT(at.y, size.y * 3 / 4) << path;
  }
  // The laser's red, the score's yellow and the pause button's white bars are on the screen.
  EXPECT_GT(Count(duel, size.y / 8, size.y, kRed), 20) << path;
  EXPECT_GT(Count(duel, 0, size.y / 8, kYellow), 50) << path;
  const int pauseX = size.x / 2, pauseY = size.y * 47 / 960;
  const std::uint8_t* bar = duel.At(pauseX - size.x * 10 / 540, pauseY);
  EXPECT_TRUE(bar[0] > 230 && bar[1] > 230 && bar[2] > 230) << "no pause button at the top centre of " << path;

  game->TapScreen();
  ASSERT_TRUE(game->RunUntil([&] { return enemy->Dead(); }, 2));
  // The rest of the street is the campaign test's; the testers' win ends it here.
  game->Context().container().Resolve<engine::di::SignalBus>().Broadcast<TavrinDemo::Signals::Common::WinSignal>();
  ASSERT_TRUE(game->RunUntil([&] { return game->Open("Win screen"); }, 2));
  world.Frames(30);
  Shot("game-win");

  game->Press("Win screen", "Next button");
  world.Frames(3);
  game->Play();
  ASSERT_NE(game->MissNextDuel(), nullptr);
  ASSERT_TRUE(game->RunUntil([&] { return game->Open("Lost screen"); }, 4));
  world.Frames(30);
  Shot("game-lost");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, GameView, ::testing::Values(glm::ivec2(540, 960), glm::ivec2(1080, 1920)),
                         [](const auto& size) { return std::to_string(size.param.x) + "x" + std::to_string(size.param.y); });

}  // namespace
