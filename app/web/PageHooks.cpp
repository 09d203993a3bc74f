// The C functions the page's script calls (Module.ccall / cwrap), and the first frame's news.

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "app/PageHooks.h"

EM_JS(void, swayshot_js_first_frame, (), {
  if (typeof Module['onFirstFrame'] == = 'function') Module['onFirstFrame']();
});

namespace {

engine::World* gWorld = nullptr;
std::int32_t gFrames = 0;

}  // namespace

extern "C" {

// The buttons' places (VisibleButtonsJson); the text lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* swayshot_ui_buttons() {
  static std::string text;
  text = gWorld ? app::VisibleButtonsJson(*gWorld) : R"({"width":0,"height":0,"buttons":[]})";
  return text.c_str();
}

// Frames shown so far: 0 until the first.
EMSCRIPTEN_KEEPALIVE std::int32_t swayshot_frames_drawn() { return gFrames; }
}

namespace app {

void AttachPage(engine::World* world) { gWorld = world; }

void FramePresented() {
  if (++gFrames == 1) swayshot_js_first_frame();
}

}  // namespace app
