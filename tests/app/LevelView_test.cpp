// Three of the campaign's levels in play, rendered through a real GL context (SDL's offscreen
// driver) at a phone's size: a duel on the docks, the climb up the warehouse wall seen from
// straight across, and the zip line over the street. Written to build/screenshots/level-<index>.png.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "game/camera/CameraFollowing.h"
#include "tests/app/GameDriver.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using testing_support::GameDriver;

// Where a point of the world lands on the screen, in pixels from the top left.
glm::vec2 OnScreen(const engine::Camera& eye, glm::ivec2 size, glm::vec3 p) {
  const glm::vec2 s(size);
  const glm::vec4 clip = eye.ProjectionMatrix(s.x / s.y) * eye.ViewMatrix() * glm::vec4(p, 1);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * s.x, (0.5f - ndc.y * 0.5f) * s.y};
}

class LevelView : public ::testing::Test {
 protected:
  void SetUp() override {
    window = testing_support::ScreenWindow(error);
    ASSERT_TRUE(window) << error;
    engine::RegisterRenderComponents();
    auto store = std::make_shared<testing_support::MemoryStore>();
    store->SetString("playerAgreeWithTerm", "true");
    game = std::make_unique<GameDriver>(world, store);
    renderer = &world.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
    engine::InstallUi(world).SetScreenSize(glm::vec2(size));
    renderer->SetViewportSize(size);
    renderer->SetClearOnly(true);  // play runs undrawn up to the moment of the picture
    world.Frames(3);
  }

  // Loads the level, plays it as a player who hits (or, with `duels` false, one who holds
  // fire) until `moment`, and draws that frame.
  engine::PixelImage PlayTo(int index, const std::function<bool()>& moment, double seconds, bool duels = true) {
    LevelManager& manager = game->Manager();
    manager.StartRoutine(manager.LoadLevelRoutine(index));
    world.Frames(3);
    game->Play();
    const bool reached = game->RunUntil(
        [&] {
          if (moment()) return true;
          if (duels && game->Swinging()) game->WinNextDuel();
          return false;
        },
        seconds);
    EXPECT_TRUE(reached) << "level " << index << " never reached its moment";
    renderer->SetClearOnly(false);
    world.Frame();
    engine::PixelImage img = renderer->ReadPixels();
    window->SwapBuffers();
    renderer->SetClearOnly(true);
    const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ("level-" + std::to_string(index) + ".png")).string();
    EXPECT_TRUE(engine::WritePng(path, img, error)) << error;
    return img;
  }

  // Pixels of the picture close to a colour.
  int Near(const engine::PixelImage& img, glm::ivec3 colour, int within) const {
    int n = 0;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        const std::uint8_t* p = img.At(x, y);
        n += std::abs(p[0] - colour.r) + std::abs(p[1] - colour.g) + std::abs(p[2] - colour.b) < within ? 1 : 0;
      }
    return n;
  }
  bool Inside(glm::vec3 world_point) {
    const glm::vec2 at = OnScreen(*engine::Camera::Main(world), size, world_point);
    return at.x > 0 && at.x < static_cast<float>(size.x) && at.y > static_cast<float>(size.y) / 10 &&
           at.y < static_cast<float>(size.y);
  }

  std::string error;
  engine::IWindow* window = nullptr;
  glm::ivec2 size{540, 960};
  testing_support::TestWorld world;
  std::unique_ptr<GameDriver> game;
  engine::RenderSystem* renderer = nullptr;
};

TEST_F(LevelView, TheDocksTheWarehouseClimbAndTheZipLineInPlay) {
  const engine::Transform& runner = game->Runner().transform();

  // The docks: the laser on the first shotgunner between the containers.
  Enemy* enemy = nullptr;
  const engine::PixelImage docks = PlayTo(
      4,
      [&] {
        enemy = game->Swinging() ? game->DuelZone()->TargetEnemy() : nullptr;
        return enemy && game->LaserEnemy() == enemy;
      },
      10, false);
  ASSERT_NE(enemy, nullptr);
  EXPECT_TRUE(Inside(enemy->transform().Position())) << "the enemy is off the picture";
  EXPECT_TRUE(Inside(runner.Position() + glm::vec3(0, 1, 0)));
  // The enemies' red stands out from the containers and the quay.
  EXPECT_GT(Near(docks, {200, 55, 45}, 90), 150);

  // The warehouse: halfway up the wall ladder, seen from straight across, the rungs drawn
  // where the runner climbs.
  const engine::PixelImage climb = PlayTo(
      3, [&] { return runner.Position().y > 5; }, 20);
  EXPECT_EQ(CameraFollowing::OfMainCamera(world)->CurrentState(), CameraFollowing::State::Vertical);
  EXPECT_TRUE(Inside(runner.Position() + glm::vec3(0, 1, 0)));
  EXPECT_GT(Near(climb, {230, 195, 40}, 90), 300) << "no ladder to be seen";

  // The zip line: hanging from the rope between the roofs.
  PlayTo(
      7,
      [&] {
        Track* t = game->Runner().CurrentTrack();
        return t && t->gameObject().Name() == "First rope" && runner.Position().x > 100;
      },
      30);
  EXPECT_TRUE(Inside(runner.Position() + glm::vec3(0, 2.25f, 0)));
}

}  // namespace
