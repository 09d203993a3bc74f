#pragma once
// What the page around the game asks of it in a browser; app/web/PageHooks.cpp exports these to
// the page's script as C functions, and on the desktop nothing asks (app/desktop/PageHooks.cpp).
// The page's tests tap the buttons at their places, and time the first frame.

#include <string>

namespace engine {
class World;
}

namespace app {

// The buttons a finger can press now: on open screens, shown and interactable. JSON text:
// {"width":W,"height":H,"buttons":[{"screen":"Consent screen","name":"Agree button",
// "text":"I AGREE","x":..,"y":..,"w":..,"h":..},...]}, in the drawable's pixels from its top left.
std::string VisibleButtonsJson(engine::World& world);

// The world the page's questions are about, while the frame loop runs (null: none).
void AttachPage(engine::World* world);
// After each frame is shown; the first one is announced to the page (Module.onFirstFrame).
void FramePresented();

}  // namespace app
