/*
 * Reports a display when at least one of three environment variables is set and non-empty.
 */
#include <cstdlib>

#include "engine/platform/Window.h"

namespace engine {

bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

}  // namespace engine
