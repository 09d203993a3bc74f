// What the page's script tells the game, as C functions it calls (Module.ccall): the browser's
// back gesture, which is the phone's back key (Escape's rules), and the page being hidden or
// shown. Both arrive as SDL events, so the window backend feeds them into the frame's input
// as it does every other event.

#include <SDL.h>
#include <emscripten.h>

#include "engine/platform/StoragePaths.h"

extern "C" {

// popstate: one press of back.
EMSCRIPTEN_KEEPALIVE void swayshot_back() {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
  }
}

// visibilitychange: hidden pauses a play and copies the saves to IndexedDB at once (the tab may
// be closed next); shown changes nothing, so the pause screen greets the player.
EMSCRIPTEN_KEEPALIVE void swayshot_set_hidden(int hidden) {
  if (!hidden) return;
  SDL_Event e{};
  e.type = SDL_APP_DIDENTERBACKGROUND;
  SDL_PushEvent(&e);
  engine::StorageWritten();
}
}
