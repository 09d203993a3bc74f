#pragma once
// Paces the main loop to the application's target frame rate by sleeping off the rest of
// each frame. Keeps its deadline on an absolute grid so small oversleeps do not add up.

#include <chrono>
#include <cstdint>

namespace engine {

class FrameLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // Sleeps until the next frame is due at `fps` frames per second (no wait when fps <= 0),
  // then returns the real seconds since the previous call.
  double Wait(std::int32_t fps);
  // The time the next frame is due, for tests.
  Clock::time_point Deadline() const { return _deadline; }

 private:
  bool _started = false;
  Clock::time_point _last{}, _deadline{};
};

}  // namespace engine
