#pragma once
// The program's frame loop, one backend per platform. `frame` runs once a frame with the real
// seconds since the previous one (0 the first time), paced to Application::TargetFrameRate(),
// until it returns false.
//
// On the desktop the loop runs inside RunFrameLoop, sleeping off the rest of each frame, and the
// call returns once `frame` returned false. In a browser the page drives the frames (one callback
// per display refresh; nothing ever waits): RunFrameLoop never returns to its caller, whose
// locals stay where they are for the frames that follow.

#include <functional>

namespace engine {

void RunFrameLoop(const std::function<bool(double)>& frame);
// Whether the host (the browser) drives the frames rather than the program's own loop.
bool FramesDrivenByHost();

}  // namespace engine
