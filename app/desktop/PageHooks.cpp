// The desktop has no page around the game: nothing asks.

#include "app/PageHooks.h"

namespace app {

void AttachPage(engine::World*) {}
void FramePresented() {}

}  // namespace app
