#pragma once
// What the page around the game asks of it in a browser; app/web/PageHooks.cpp exports these to
// the page's script as C functions, and on the desktop nothing asks (app/desktop/PageHooks.cpp).
// The page's tests tap the buttons at their places, and time the first frame.

#include <string>

namespace engine {
class World;
}

namespace app {

// What the page's tests need to see of the game, as JSON text: the open screens (top-most
// last), whether a duel is on, the level in play (-1: none), and the buttons a finger can press
// on the open screens (shown and interactable), in the drawable's pixels from its top left:
// {"width":W,"height":H,"screens":["Inventory screen","Consent screen"],"duel":false,"level":0,
//  "buttons":[{"screen":"Consent screen","name":"Agree button","text":"I AGREE","x":..,"y":..,"w":..,"h":..},...]}
std::string VisibleButtonsJson(engine::World& world);

// The world the page's questions are about, while the frame loop runs (null: none).
void AttachPage(engine::World* world);
// After each frame is shown; the first one is announced to the page (Module.onFirstFrame).
void FramePresented();

}  // namespace app
