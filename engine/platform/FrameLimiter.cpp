#include "engine/platform/FrameLimiter.h"

#include <thread>

namespace engine {

double FrameLimiter::Wait(std::int32_t fps) {
  const auto now = Clock::now();
  if (!_started) {
    _started = true;
    _last = _deadline = now;
    return 0;
  }
  if (fps > 0) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    _deadline += period;
    // Fell more than a frame behind (a stall, a breakpoint): restart the grid from now
    // instead of racing to catch up.
    if (_deadline + period < now) _deadline = now;
    if (_deadline > now) std::this_thread::sleep_until(_deadline);
  } else {
    _deadline = now;
  }
  const auto t = Clock::now();
  const double dt = std::chrono::duration<double>(t - _last).count();
  _last = t;
  return dt;
}

}  // namespace engine
