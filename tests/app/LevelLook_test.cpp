// Every level as a player sees it on a phone (540 x 960, through a real GL context on SDL's
// offscreen driver): one moment of running and the first duel with the laser on its enemy.
// Written to build/screenshots/look-<level>-run-540x960.png and look-<level>-duel-540x960.png.
// In the duel at most 15 % of the picture is empty sky, and the tutorial's "TAP TO SHOOT!"
// lies in a band where neither fighter is.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/LevelSight.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectTransform.h"
#include "tests/app/GameDriver.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using testing_support::GameDriver;

// The campaign in play order, by the names of their files.
const char* const kLevels[] = {"tutorial", "street",       "alleys",  "warehouse", "docks", "rooftops", "market",
                               "zipline",  "construction", "skydive", "canal",     "night", "tower"};

// A colour no level uses, painted over the sky to tell it from what the level draws.
constexpr glm::vec3 kMarker{1, 0, 1};

class LevelLook : public ::testing::TestWithParam<int> {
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
    renderer->SetClearOnly(true);  // play runs undrawn up to the moments of the pictures
    world.Frames(3);
  }

  // Draws the next frame and returns it; written to look-<level>-<moment>-540x960.png when named.
  engine::PixelImage Draw(const std::string& moment = "") {
    renderer->SetClearOnly(false);
    world.Frame();
    engine::PixelImage img = renderer->ReadPixels();
    window->SwapBuffers();
    renderer->SetClearOnly(true);
    if (!moment.empty()) {
      const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
      std::filesystem::create_directories(folder);
      const std::string level = moment == "flyer" ? "canal" : kLevels[GetParam()];
      const std::string name = "look-" + level + "-" + moment + "-540x960.png";
      EXPECT_TRUE(engine::WritePng((folder / name).string(), img, error)) << error;
    }
    return img;
  }

  // The share of the frame where only sky shows (or fog as thick as the sky): drawn once more
  // with every live atmosphere's sky and the camera's clear colour painted in the marker.
  float EmptySky() {
    std::vector<std::pair<engine::Atmosphere*, std::pair<glm::vec3, glm::vec3>>> saved;
    for (engine::GameObject* root : world.RootObjects())
      for (engine::Atmosphere* a : root->GetComponentsInChildren<engine::Atmosphere>()) {
        saved.push_back({a, {a->skyColor, a->horizonColor}});
        a->skyColor = a->horizonColor = kMarker;
      }
    engine::Camera* eye = engine::Camera::Main(world);
    const glm::vec4 clear = eye->backgroundColor;
    eye->backgroundColor = glm::vec4(kMarker, 1);
    const engine::PixelImage img = Draw();
    for (auto& [a, was] : saved) {
      a->skyColor = was.first;
      a->horizonColor = was.second;
    }
    eye->backgroundColor = clear;
    int empty = 0;
    for (int y = 0; y < size.y; ++y)
      for (int x = 0; x < size.x; ++x) {
        const std::uint8_t* p = img.At(x, y);
        empty += p[0] > 235 && p[1] < 20 && p[2] > 235;
      }
    return static_cast<float>(empty) / static_cast<float>(size.x * size.y);
  }

  // Where a fighter's drawn shapes lie on the screen, in pixels from the bottom.
  std::pair<float, float> Rows(const engine::GameObject& who) {
    const engine::Camera& eye = *engine::Camera::Main(world);
    const glm::mat4 m = eye.ProjectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y)) * eye.ViewMatrix();
    float low = 1e9f, high = -1e9f;
    for (const glm::vec3& p : app::DrawnCorners(who)) {
      const glm::vec4 clip = m * glm::vec4(p, 1);
      const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(size.y);
      low = std::min(low, y);
      high = std::max(high, y);
    }
    return {low, high};
  }

  std::string error;
  engine::IWindow* window = nullptr;
  glm::ivec2 size{540, 960};
  testing_support::TestWorld world;
  std::unique_ptr<GameDriver> game;
  engine::RenderSystem* renderer = nullptr;
};

TEST_P(LevelLook, ARunningMomentAndTheFirstDuel) {
  LevelManager& manager = game->Manager();
  manager.StartRoutine(manager.LoadLevelRoutine(GetParam()));
  world.Frames(3);
  game->Play();
  const double start = world.time().UnscaledTime();
  ASSERT_TRUE(game->RunUntil([&] { return world.time().UnscaledTime() - start > 0.8 || game->Swinging(); }, 3));
  ASSERT_FALSE(game->Swinging()) << "a duel before the first moment of running";
  Draw("run");

  ASSERT_TRUE(game->RunUntil([&] { return game->Swinging(); }, 20)) << "no duel";
  Enemy* enemy = game->DuelZone()->TargetEnemy();
  ASSERT_TRUE(game->RunUntil([&] { return game->LaserEnemy() == enemy; }, 4));
  const float sky = EmptySky();
  Draw("duel");
  EXPECT_LE(sky, 0.15f) << kLevels[GetParam()] << ": " << sky * 100 << " % of the duel is empty sky";
  std::printf("%s: duel %.0f %% empty sky\n", kLevels[GetParam()], sky * 100);

  // The tap caption, where it shows, stands clear of both fighters.
  engine::GameObject* caption = world.Find("Tap caption");
  if (caption && caption->ActiveInHierarchy()) {
    const engine::UiRect band = caption->GetComponent<engine::RectTransform>()->ScreenRect();
    for (const engine::GameObject* who : {&enemy->gameObject(), &game->Runner().gameObject()}) {
      const auto [low, high] = Rows(*who);
      EXPECT_TRUE(high < band.min.y || low > band.Max().y) << "the tap caption (" << band.min.y << " to " << band.Max().y
                                                           << ") covers " << who->Name() << " (" << low << " to " << high << ")";
    }
  }
}

// A gunman in a jumpsuit as the canal shows him in his duel: flying, his wings spread.
TEST_F(LevelLook, AFlyerInHisDuel) {
  LevelManager& manager = game->Manager();
  manager.StartRoutine(manager.LoadLevelRoutine(10));
  world.Frames(3);
  game->Play();
  Enemy* flyer = nullptr;
  while (!flyer) {
    ASSERT_TRUE(game->RunUntil([&] { return game->Swinging(); }, 20)) << "no duel against a flyer";
    Enemy* enemy = game->DuelZone()->TargetEnemy();
    if (enemy->GetJumpsuite()) {
      flyer = enemy;
      break;
    }
    ASSERT_EQ(game->WinNextDuel(), enemy);
    ASSERT_TRUE(game->RunUntil([&] { return !game->Swinging(); }, 3));
  }
  ASSERT_TRUE(game->RunUntil([&] { return game->LaserEnemy() == flyer; }, 6));
  const engine::GameObject* wings = GameDriver::Descendant(&flyer->gameObject(), "Wings");
  ASSERT_NE(wings, nullptr);
  EXPECT_TRUE(wings->ActiveInHierarchy());
  // Seen from the camera the wings cover some height, not a line.
  const auto [low, high] = Rows(*wings);
  EXPECT_GT(high - low, 8.0f) << "the wings are a thin line from the camera";
  const engine::PixelImage img = Draw("flyer");
  (void)img;
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelLook, ::testing::Range(0, 13),
                         [](const auto& level) { return std::string(kLevels[level.param]); });

}  // namespace
