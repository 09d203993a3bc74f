#pragma once
// Pictures of the screens through a real GL context (SDL's offscreen driver): one hidden
// window for the whole test binary, a street behind the screens as in play, and the frame
// written to build/screenshots/<name>-<width>x<height>.png.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "tests/game/support/SharedWindow.h"
#include "tests/shell/screens/ShellFixture.h"

namespace testing_support {

// The shared window as large as the largest picture; smaller pictures use its bottom-left part.
inline engine::IWindow* ScreenWindow(std::string& error) { return SharedWindow(error, 1080, 1920); }

// A street under the screens, as in play.
inline void Backdrop(ShellWorld& w) {
  auto& camera = w.CreateObject("Main Camera");
  camera.transform().SetPosition({0, 2.4f, -6});
  camera.transform().LookAt(glm::vec3(0, 1, 10));
  camera.AddComponent<engine::Camera>();
  auto& sun = w.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<engine::Light>();
  auto& ground = w.CreateObject("Street");
  ground.transform().SetLocalScale({3, 1, 8});
  auto& street = ground.AddComponent<engine::MeshRenderer>();
  street.SetPrimitive(engine::PrimitiveType::Plane);
  street.Material().color = {0.45f, 0.45f, 0.48f, 1};
  for (int i = 0; i < 6; ++i) {
    auto& house = w.CreateObject("House");
    house.transform().SetPosition({(i % 2 ? 1 : -1) * 9.0f, 3, 6.0f + 9.0f * static_cast<float>(i / 2)});
    house.transform().SetLocalScale({6, 6 + 2 * (i % 3), 7});
    auto& r = house.AddComponent<engine::MeshRenderer>();
    r.SetPrimitive(engine::PrimitiveType::Box);
    r.Material().color = {0.55f + 0.08f * static_cast<float>(i % 3), 0.42f, 0.36f, 1};
  }
}

// Puts a renderer of `size` into `w` (made with its screen size set) and a street behind.
inline engine::RenderSystem& PrepareShot(ShellWorld& w, glm::ivec2 size) {
  engine::RegisterRenderComponents();
  w.ui.SetScreenSize(glm::vec2(size));
  auto& renderer = w.AddSystem<engine::RenderSystem>(SWAYSHOT_SOURCE_DIR "/assets");
  renderer.SetViewportSize(size);
  Backdrop(w);
  return renderer;
}

// Writes the frame just drawn and checks that the screen covers much of the middle: many
// pixels there differ from the backdrop's corner colour.
inline void WriteShot(engine::IWindow& window, engine::RenderSystem& renderer, const std::string& name, glm::ivec2 size) {
  std::string error;
  engine::PixelImage img = renderer.ReadPixels();
  window.SwapBuffers();
  // Beside the build folders, in build/screenshots/, with every other picture the tests take.
  const std::filesystem::path folder = std::filesystem::path(SWAYSHOT_BINARY_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + "-" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".png")).string();
  ASSERT_TRUE(engine::WritePng(path, img, error)) << error;
  ASSERT_EQ(img.width, size.x);
  int differing = 0;
  const std::uint8_t* corner = img.At(2, 2);
  for (int y = size.y / 4; y < size.y * 3 / 4; y += 4)
    for (int x = 0; x < size.x; x += 4) {
      const std::uint8_t* p = img.At(x, y);
      differing += (std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2])) > 30 ? 1 : 0;
    }
  EXPECT_GT(differing, size.x * size.y / 200) << path;
}

}  // namespace testing_support
