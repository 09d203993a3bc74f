// What the player sees through the camera rig: the runner on a street, framed from the side
// it runs to, in a real GL picture (SDL's offscreen driver: no X server needed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/AssetDatabase.h"
#include "engine/camera/CameraBrain.h"
#include "engine/di/Container.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "game/camera/CameraFollowing.h"
#include "tests/game/support/GameFixture.h"
#include "tests/game/support/SharedWindow.h"

namespace {

using testing_support::GameWorld;

// The object has no parent, so its local scale is also its size in the world.
engine::GameObject& Box(GameWorld& w, const char* name, glm::vec3 position, glm::vec3 scale, glm::vec4 color) {
  auto& o = w.CreateObject(name);
  o.transform().SetPosition(position);
  o.transform().SetLocalScale(scale);
  auto& r = o.AddComponent<engine::MeshRenderer>();
  r.SetPrimitive(engine::PrimitiveType::Box);
  r.Material().color = color;
  return o;
}

// Two pictures are taken, with and without the runner. The screen position of the runner's middle
// is computed from the camera matrices, and the pixels around it are then compared, so both the
// framing and the drawing are checked.
TEST(CameraView, TheFollowingViewShowsTheRunnerLowAndToTheLeftWithRoomAhead) {
  std::string error;
  engine::IWindow* window = testing_support::SharedWindow(error);
  ASSERT_TRUE(window) << error;
  GameWorld w;
  engine::RegisterRenderComponents();
  auto& db = w.AddSystem<engine::AssetDatabase>(w);
  auto& renderer = w.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  const glm::ivec2 size = window->DrawableSize();
  renderer.SetViewportSize(size);
  w.bus.DeclareSignalWithInterfaces<LevelStartSignal>();

  // A street along +x with posts every ten units behind it, and the sun.
  Level& level = w.MakeLevel();
  SplineTrack& street = w.MakeTrack("Street", {{0, 0, 0}, {300, 0, 0}}, Track::CustomRig::None, 1, &level.transform());
  Box(w, "Ground", {150, -0.1f, -10}, {400, 0.2f, 100}, {0.45f, 0.5f, 0.42f, 1});
  Box(w, "Pavement", {150, 0.02f, 0}, {400, 0.1f, 3}, {0.7f, 0.7f, 0.68f, 1});
  for (int x = 0; x <= 300; x += 10) Box(w, "Post", {static_cast<float>(x), 1.5f, 6}, {0.4f, 3, 0.4f}, {0.85f, 0.45f, 0.2f, 1});
  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, 30, 0});
  sun.AddComponent<engine::Light>();

  engine::GameObject& runner = w.Instantiate(db.LoadTemplate("prefabs/player.json"));
  Player& player = *runner.GetComponent<Player>();
  player.SetCollaborators(&w.bus, w.levelManager, w.tapButton());
  w.Frame();
  player.ResetOnLevelStart();
  player.AttachToTrack(street);
  w.Frame();

  engine::di::Container container;
  container.BeginInstall();
  container.BindInstance<engine::di::SignalBus, engine::di::SignalBus>(w.bus);
  container.FinishInstall();
  // The injector is set after the player was created and before the rig is, so the rig's
  // components get the bus from the container while the player got its collaborators by hand
  // above.
  w.SetInjector([&container](engine::Component& c) { container.InjectComponent(c); });
  w.Instantiate(db.LoadTemplate("prefabs/camera_rig.json"));
  CameraFollowing* camera = CameraFollowing::OfMainCamera(w);
  ASSERT_NE(camera, nullptr);
  camera->Init(player);
  w.Frames(5);
  player.StartLevel();
  w.bus.Broadcast<LevelStartSignal>();
  w.RunFor(1.5);

  // The pixels are read before the swap, because the content of the GL back buffer is undefined
  // after it.
  auto shot = [&] {
    w.Frame();
    engine::PixelImage img = renderer.ReadPixels();
    window->SwapBuffers();
    return img;
  };
  const engine::PixelImage withRunner = shot();
  // build/screenshots/, beside the build folders.
  const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  // The picture is written before the position checks, so it is there to look at when one of them
  // fails.
  ASSERT_TRUE(engine::WritePng((folder / "camera_following.png").string(), withRunner, error)) << error;

  // Where the runner's middle lands on the screen (pixels, origin top-left).
  const engine::Camera& eye = *camera->GetComponent<engine::Camera>();
  // The point taken is 0.9 above the runner's position. The aspect ratio must be that of the
  // drawable, or the computed x would not match the picture.
  const glm::vec4 clip = eye.ProjectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y)) * eye.ViewMatrix() *
                         glm::vec4(runner.transform().Position() + glm::vec3(0, 0.9f, 0), 1);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // The range -1 to 1 becomes 0 to the width: an ndc.x of -0.5 lands at a quarter of the width,
  // inside the band checked below.
  const int px = static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(size.x));
  // The y axis is flipped, since it points up in ndc and down in the picture: an ndc.y of -0.5
  // gives three quarters of the height.
  const int py = static_cast<int>((0.5f - ndc.y * 0.5f) * static_cast<float>(size.y));
  EXPECT_GT(px, size.x / 8);
  EXPECT_LT(px, size.x / 2);
  EXPECT_GT(py, size.y / 2);
  EXPECT_LT(py, size.y * 7 / 8);

  // The runner is really drawn there: the same frame without it differs around that point.
  runner.SetActive(false);
  const engine::PixelImage without = shot();
  int changed = 0;
  // The square of at most 40 by 40 pixels is clamped to the picture, so At is not asked for a
  // pixel outside it.
  for (int y = std::max(0, py - 20); y < std::min(size.y, py + 20); ++y)
    for (int x = std::max(0, px - 20); x < std::min(size.x, px + 20); ++x) {
      const std::uint8_t* a = withRunner.At(x, y);
      const std::uint8_t* b = without.At(x, y);
      // The bytes are promoted to int before the subtraction, so a negative difference does not
      // wrap. Differences of 10, 10 and 10 add up to 30 and do not count; 11, 10 and 10 do.
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++changed;
    }
  EXPECT_GT(changed, 20);
}

}  // namespace
