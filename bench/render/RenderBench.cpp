// Frame time of a level-sized scene (500 lit objects, 50 text labels) at 540 x 960, next to the
// driver's floor for the same picture, in the same run. Prints
//   BENCH render-floor frame_ms=... triangles=... ui_quads=... draw_calls=2
//   BENCH render-500 frame_ms=... floor_ratio=... own_code_share=... timed_gl_calls_per_frame=... objects=... ...
// floor_ratio is our frame over the floor's (the same triangles, pixels and texture drawn by a
// bare GL loop in a draw of the meshes and one of the quads; bench/support/RenderFloor.h). own_code_share is the share of
// our frame spent in our own code: the thread's CPU time in the world's step (where the
// renderer runs) less its CPU time inside GL calls, over the frame's wall time; measured in
// separate frames, since timing every GL call costs time of its own. The frames and the
// floor's alternate a few times and each keeps its best median, so load on the machine
// between the rounds weighs on both alike. Runs with no X server (SDL's offscreen driver)
// unless a video driver is chosen already.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/GlCallClock.h"
#include "bench/support/RenderFloor.h"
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

constexpr int kFrames = 200;
constexpr int kRounds = 3;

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
    l.AddComponent<RectTransform>().Place(
        {0, 1}, {10.0f + static_cast<float>(i % 2) * 265, -10.0f - static_cast<float>(i / 2) * 37}, {260, 34});
    auto& t = l.AddComponent<TextLabel>();
    t.SetText("Label " + std::to_string(i) + ": score " + std::to_string(1000 + i * 37));
    t.SetFontSize(22);
    t.SetAlignment(TextAnchor::MiddleLeft);
  }
}

// The share of the frames' wall time the world's step spends on the CPU outside GL calls, and
// the timed GL calls a frame makes.
double OwnCodeShare(World& world, IWindow& window, RenderSystem& renderer, double& glCallsPerFrame) {
  bench::FrameGlCalls::Install();
  const std::int64_t calls0 = bench::GlCallClock::calls;
  double own = 0, total = 0;
  for (int i = 0; i < kFrames; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    window.PumpEvents(world.input());
    const std::int64_t gl0 = bench::GlCallClock::insideNs, cpu0 = bench::ThreadCpuNs();
    world.Step(1.0 / 60);
    own += static_cast<double>((bench::ThreadCpuNs() - cpu0) - (bench::GlCallClock::insideNs - gl0));
    window.SwapBuffers();
    renderer.Finish();
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  bench::FrameGlCalls::Remove();
  glCallsPerFrame = static_cast<double>(bench::GlCallClock::calls - calls0) / kFrames;
  return own / total;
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
  double frame = 1e300, floorFrame = 1e300, share = 0, glCalls = 0;
  RenderStats stats;
  bench::FloorScene scene;
  {
    World world;
    UiSystem& ui = InstallUi(world);
    auto& renderer = world.AddSystem<RenderSystem>(SWAYSHOT_ASSETS_DIR);
    const glm::ivec2 size = window->DrawableSize();
    ui.SetScreenSize(glm::vec2(size));
    renderer.SetViewportSize(size);
    BuildScene(world);
    scene = bench::CaptureFloor(world, size, renderer.GetFont());
    bench::FloorLoop bare;
    if (!bare.Open(scene, error)) {
      std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      return 1;
    }
    for (int round = 0; round < kRounds; ++round) {
      frame = std::min(frame, MedianFrameMs(world, *window, renderer));
      floorFrame = std::min(floorFrame, bare.MedianFrameMs(kFrames));
    }
    stats = renderer.Stats();
    share = OwnCodeShare(world, *window, renderer, glCalls);
    // SWAYSHOT_BENCH_SHOT=file.png keeps a picture of the scene, and file.png.floor.png the
    // floor's, to see what was measured.
    if (const char* shot = std::getenv("SWAYSHOT_BENCH_SHOT")) {
      world.Step(1.0 / 60);
      if (!WritePng(shot, renderer.ReadPixels(), error)) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      window->SwapBuffers();
      if (!WritePng(std::string(shot) + ".floor.png", bare.Picture(), error))
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
    }
  }
  std::printf("BENCH render-floor frame_ms=%.3f triangles=%zu ui_quads=%zu draw_calls=2\n", floorFrame, scene.meshTriangles,
              scene.uiQuads);
  std::printf(
      "BENCH render-500 frame_ms=%.3f floor_ratio=%.2f own_code_share=%.2f timed_gl_calls_per_frame=%.0f objects=%zu "
      "culled=%zu triangles=%zu submitted_triangles=%zu draw_calls=%zu ui_quads=%zu\n",
      frame, frame / floorFrame, share, glCalls, stats.objects, stats.culled, stats.triangles, stats.submittedTriangles,
      stats.drawCalls, stats.uiQuads);
  // The floor is only a floor for the same work.
  if (scene.meshTriangles != stats.submittedTriangles)
    std::fprintf(stderr, "bench_render: the floor draws %zu triangles, the renderer submitted %zu\n", scene.meshTriangles,
                 stats.submittedTriangles);
  return 0;
}
