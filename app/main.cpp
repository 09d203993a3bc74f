// Swayshot. With a display it opens the game window; with --headless (or no display) it
// runs the same frame loop without a window at the physics step, for tests and servers.

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "app/RunOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int RunHeadless(engine::World& world, const app::RunOptions& opt) {
  const std::int64_t frames = opt.frames > 0 ? opt.frames : 600;
  const double step = world.time().FixedDeltaTime();
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t i = 0; i < frames; ++i) world.Step(step);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  engine::Log::Info("headless run: {} frames, {:.3f} s of game time, {:.1f} ms", frames, world.time().TimeSinceStart(), ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  app::RunOptions opt;
  if (auto code = app::ParseRunOptions(argc, argv, opt)) return *code;
  if (opt.seedGiven) engine::Random::Seed(opt.seed);

  engine::World world;
  if (!opt.headless) {
    if (!HasDisplay())
      engine::Log::Warning("no display found (DISPLAY and WAYLAND_DISPLAY are unset): running headless");
    else
      engine::Log::Warning("this build has no window backend yet: running headless");
  }
  return RunHeadless(world, opt);
}
