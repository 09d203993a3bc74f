// The web backend of the frame loop: the browser calls one frame per display refresh
// (requestAnimationFrame) and nothing here ever waits. A target frame rate below the display's
// skips refreshes until the next frame is due.

#include <emscripten.h>

#include <chrono>
#include <functional>

#include "engine/platform/Application.h"
#include "engine/platform/FrameLoop.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

struct Loop {
  std::function<bool(double)> frame;
  bool started = false;
  Clock::time_point last{};
};

Loop& TheLoop() {
  static Loop loop;
  return loop;
}

void OneFrame() {
  Loop& loop = TheLoop();
  const auto now = Clock::now();
  double dt = 0;
  if (loop.started) {
    dt = std::chrono::duration<double>(now - loop.last).count();
    // Half a refresh of slack, so that 30 at a 60 Hz display takes every second refresh.
    const std::int32_t fps = Application::TargetFrameRate();
    if (fps > 0 && dt < 1.0 / fps - 0.5 / 120.0) return;
  }
  loop.started = true;
  loop.last = now;
  if (!loop.frame(dt)) emscripten_cancel_main_loop();
}

}  // namespace

bool FramesDrivenByHost() { return true; }

void RunFrameLoop(const std::function<bool(double)>& frame) {
  TheLoop().frame = frame;
  // Does not return: the caller's locals stay in place for the frames that follow.
  emscripten_set_main_loop(&OneFrame, 0, /*simulate_infinite_loop=*/1);
}

}  // namespace engine
