#pragma once
// The hidden window that the picture tests of the game render into, through SDL's offscreen
// driver (no X server needed).

#include <cstdlib>
#include <string>

#include "engine/platform/Window.h"

namespace testing_support {

// One window for the whole test binary, never closed: closing unloads the GL driver, whose
// own allocations would then show up as leaks under the sanitizers. Null, with `error` set,
// when no window can be made. The first call's size is the window's for the whole binary.
inline engine::IWindow* SharedWindow(std::string& error, int width = 540, int height = 960) {
  static engine::IWindow* w = [&] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowOptions o;
    o.hidden = true;
    o.width = width;
    o.height = height;
    return engine::CreateSdlWindow(o, error).release();
  }();
  return w;
}

}  // namespace testing_support
