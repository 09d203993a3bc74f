// The desktop backend of the frame loop: the program's own loop, paced by sleeping.

#include "engine/platform/Application.h"
#include "engine/platform/FrameLimiter.h"
#include "engine/platform/FrameLoop.h"

namespace engine {

bool FramesDrivenByHost() { return false; }

void RunFrameLoop(const std::function<bool(double)>& frame) {
  FrameLimiter limiter;
  while (frame(limiter.Wait(Application::TargetFrameRate()))) {
  }
}

}  // namespace engine
