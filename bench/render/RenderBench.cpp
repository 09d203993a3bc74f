// Frame time of a level-sized scene (500 lit objects, 50 text labels) at 540 x 960, next to
// an empty frame (clear and swap) in the same run. Runs with no X server (SDL's offscreen
// driver) unless a video driver is chosen already.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Png.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

constexpr int kFrames = 300;

double MedianFrameMs(World& world, IWindow& window, RenderSystem& renderer) {
  std::vector<double> ms;
  ms.reserve(kFrames);
  for (int i = 0; i < 30; ++i) {  // warm-up: uploads, shader compiles, caches
    world.Step(1.0 / 60);
    window.SwapBuffers();
  }
  renderer.Finish();
  for (int i = 0; i < kFrames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    window.PumpEvents(world.input());
    world.Step(1.0 / 60);
    window.SwapBuffers();
    renderer.Finish();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + kFrames / 2, ms.end());
  return ms[kFrames / 2];
}

void BuildScene(World& w) {
  auto& cam = w.CreateObject("camera");
  cam.transform().SetPosition({0, 30, -4});
  cam.transform().LookAt(glm::vec3(0, 0, 15.5f));
  cam.AddComponent<Camera>();
  auto& sun = w.CreateObject("sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>();
  const PrimitiveType kinds[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder};
  for (int i = 0; i < 500; ++i) {
    auto& g = w.CreateObject("object" + std::to_string(i));
    // 16 columns by 32 rows: the whole level in the portrait view.
    const int x = i % 16, z = i / 16;
    g.transform().SetPosition({static_cast<float>(x) - 7.5f, 0.3f, static_cast<float>(z)});
    g.transform().SetLocalScale(glm::vec3(0.6f));
    g.transform().SetEulerAngles({0, static_cast<float>(i * 17 % 360), 0});
    auto& r = g.AddComponent<MeshRenderer>();
    r.SetPrimitive(kinds[i % 4]);
    r.Material().color = {0.3f + 0.7f * static_cast<float>(i % 7) / 6, 0.4f, 0.3f + 0.7f * static_cast<float>(i % 5) / 4, 1};
  }
  auto& canvas = w.CreateObject("canvas");
  canvas.AddComponent<RectTransform>();
  canvas.AddComponent<Canvas>();
  for (int i = 0; i < 50; ++i) {
    auto& l = w.CreateObject("label" + std::to_string(i), &canvas.transform());
    l.AddComponent<RectTransform>().Place({0, 1}, {10.0f + static_cast<float>(i % 2) * 265, -10.0f - static_cast<float>(i / 2) * 37}, {260, 34});
    auto& t = l.AddComponent<TextLabel>();
    t.SetText("Label " + std::to_string(i) + ": score " + std::to_string(1000 + i * 37));
    t.SetFontSize(22);
    t.SetAlignment(TextAnchor::MiddleLeft);
  }
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Log::SetConsoleEnabled(false);
  WindowOptions o;
  o.hidden = true;
  o.resizable = false;
  std::string error;
  auto window = CreateSdlWindow(o, error);
  if (!window) {
    std::fprintf(stderr, "bench_render: %s\n", error.c_str());
    return 1;
  }
  window->SetSwapInterval(0);
  double frame = 0, empty = 0;
  RenderStats stats;
  {
    World world;
    UiSystem& ui = InstallUi(world);
    auto& renderer = world.AddSystem<RenderSystem>(SWAYSHOT_ASSETS_DIR);
    const glm::ivec2 size = window->DrawableSize();
    ui.SetScreenSize(glm::vec2(size));
    renderer.SetViewportSize(size);
    BuildScene(world);
    frame = MedianFrameMs(world, *window, renderer);
    stats = renderer.Stats();
    // SWAYSHOT_BENCH_SHOT=file.png keeps a picture of the scene, to see what was measured.
    if (const char* shot = std::getenv("SWAYSHOT_BENCH_SHOT")) {
      world.Step(1.0 / 60);
      if (!WritePng(shot, renderer.ReadPixels(), error)) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      window->SwapBuffers();
    }
    renderer.SetClearOnly(true);
    empty = MedianFrameMs(world, *window, renderer);
  }
  std::printf("BENCH render-500 frame_ms=%.3f empty_frame_ms=%.3f objects=%zu culled=%zu triangles=%zu submitted_triangles=%zu "
              "draw_calls=%zu ui_quads=%zu\n",
              frame, empty, stats.objects, stats.culled, stats.triangles, stats.submittedTriangles, stats.drawCalls, stats.uiQuads);
  return 0;
}
