// What a player sees of a duel in the shipped game: the street in slow motion, the laser on
// the enemy, the score and the level counter, rendered through a real GL context (SDL's
// offscreen driver) into build/screenshots/duel.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "game/duel/SlowMotionManager.h"
#include "tests/app/GameDriver.h"
#include "tests/game/support/SharedWindow.h"

namespace {

// Where a point of the world lands on the screen, in pixels from the top left.
glm::ivec2 OnScreen(const engine::Camera& eye, glm::ivec2 size, glm::vec3 p) {
  const glm::vec4 clip = eye.ProjectionMatrix(static_cast<float>(size.x) / size.y) * eye.ViewMatrix() * glm::vec4(p, 1);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {static_cast<int>((ndc.x * 0.5f + 0.5f) * size.x), static_cast<int>((0.5f - ndc.y * 0.5f) * size.y)};
}

TEST(DuelView, TheStreetDuelShowsTheLaserOnTheEnemyInSlowMotionUnderTheScoreAndLevelCounter) {
  std::string error;
  engine::IWindow* window = testing_support::SharedWindow(error);
  ASSERT_TRUE(window) << error;
  testing_support::TestWorld world;
  engine::RegisterRenderComponents();
  testing_support::GameDriver game(world, std::make_shared<testing_support::MemoryStore>());
  auto& renderer = world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  const glm::ivec2 size = window->DrawableSize();
  engine::InstallUi(world).SetScreenSize(glm::vec2(size));
  renderer.SetViewportSize(size);

  world.Frames(3);
  game.TapOn("Play button");
  ASSERT_TRUE(game.RunUntil([&] { return game.Swinging(); }, 8));
  Enemy* enemy = game.DuelZone()->TargetEnemy();
  ASSERT_TRUE(game.RunUntil([&] { return game.LaserEnemy() == enemy; }, 4));
  EXPECT_EQ(SlowMotionManager::Instance->AnimationSpeedModifier, 0.0f);

  world.Frame();
  const engine::PixelImage img = renderer.ReadPixels();
  window->SwapBuffers();
  const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "duel.png").string();
  ASSERT_TRUE(engine::WritePng(path, img, error)) << error;

  // Both fighters are inside the picture, clear of the widgets at the top and the bottom.
  const engine::Camera* eye = engine::Camera::Main(world);
  ASSERT_NE(eye, nullptr);
  for (const engine::Transform* who : {&game.Runner().transform(), &enemy->transform()}) {
    const glm::ivec2 at = OnScreen(*eye, size, who->Position() + glm::vec3(0, who == &enemy->transform() ? 0 : 1, 0));
    EXPECT_GT(at.x, size.x / 20) << path;
    EXPECT_LT(at.x, size.x * 19 / 20) << path;
    EXPECT_GT(at.y, size.y / 8) << path;
    EXPECT_LT(at.y, size.y * 3 / 4) << path;
  }
  // The laser's red and the score's yellow are on the screen.
  auto count = [&](int y0, int y1, auto pass) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < size.x; ++x) n += pass(img.At(x, y)) ? 1 : 0;
    return n;
  };
  EXPECT_GT(count(size.y / 8, size.y, [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }), 20) << path;
  EXPECT_GT(count(0, size.y / 8, [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 170 && p[2] < 110; }), 50) << path;
}

}  // namespace
