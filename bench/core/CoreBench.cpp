// The cost of the frame loop: 10,000 components with an every-frame and an every-physics-step
// call, and 1,000 routines waiting on physics steps, one physics step per frame.
// Prints: BENCH engine-core ns_per_component_call=... ns_per_routine_resume=... empty_frame_ns=...
// Then the cost of taking back many roots one immediate destruction at a time (a rolled-back
// load, a scene unload): BENCH engine-core-destroy ms_destroy_immediate_roots=... roots=...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "bench/support/FrameTiming.h"
#include "engine/core/World.h"

namespace {

struct Ticker : engine::Component {
  float acc = 0;
  void OnFrame() override { acc += 1.0f; }
  void OnPhysicsStep() override { acc -= 0.5f; }
};

struct RoutineOwner : engine::Component {};

engine::Routine Forever(int* resumes) {
  for (;;) {
    ++*resumes;
    co_await engine::NextPhysicsStep();
  }
}


}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  constexpr int kComponents = 10000, kRoutines = 1000, kFrames = 400;

  double emptyNs;
  {
    engine::World world;
    world.Step(0.02);
    emptyNs = bench::MedianFrameNs(world, kFrames);
  }

  double componentNs;
  float sink = 0;
  {
    engine::World world;
    std::vector<Ticker*> ticks;
    for (int i = 0; i < kComponents / 10; ++i) {
      auto& go = world.CreateObject("obj");
      for (int j = 0; j < 10; ++j) ticks.push_back(&go.AddComponent<Ticker>());
    }
    world.Step(0.02);
    componentNs = bench::MedianFrameNs(world, kFrames);
    for (auto* t : ticks) sink += t->acc;
  }

  double routineNs;
  int resumes = 0;
  {
    engine::World world;
    auto& owner = world.CreateObject("routines").AddComponent<RoutineOwner>();
    for (int i = 0; i < kRoutines; ++i) owner.StartRoutine(Forever(&resumes));
    world.Step(0.02);
    routineNs = bench::MedianFrameNs(world, kFrames);
  }

  std::printf(
      "BENCH engine-core ns_per_component_call=%.2f ns_per_routine_resume=%.2f empty_frame_ns=%.0f components=%d routines=%d\n",
      (componentNs - emptyNs) / (2.0 * kComponents), (routineNs - emptyNs) / kRoutines, emptyNs, kComponents, kRoutines);

  // Destruction must stay linear in the number of roots; the per-frame lists are full too.
  constexpr int kRoots = 100000;
  double destroyMs;
  {
    engine::World world;
    std::vector<engine::GameObject*> roots;
    roots.reserve(kRoots);
    for (int i = 0; i < kRoots; ++i) {
      auto& go = world.CreateObject("root");
      go.AddComponent<Ticker>();
      roots.push_back(&go);
    }
    world.Step(0.02);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto* g : roots) world.DestroyImmediate(*g);
    destroyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::printf("BENCH engine-core-destroy ms_destroy_immediate_roots=%.1f roots=%d\n", destroyMs, kRoots);
  if (sink == 0.12345f || resumes < 0) std::puts("");  // keep the work observable
  return 0;
}
