#include "engine/platform/Window.h"

namespace engine {

// The page's canvas.
bool HasDisplay() { return true; }

}  // namespace engine
