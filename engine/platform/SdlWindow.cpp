// The window backend: SDL2 for the window, the GL context, keyboard, mouse and touch (on the
// desktop, and in a browser over the page's canvas).

#include <SDL.h>

#include <cstring>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Window.h"

namespace engine {

namespace {

// Works from scancodes, which are physical key positions, so the player's keyboard layout does not
// change the result. The three range cases need Key to keep its letters, Num1 to Num9 and F1 to
// F12 consecutive and in SDL's order: SDL_SCANCODE_C becomes Key::A + 2.
Key MapKey(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    // SDL places 0 after 9, outside the range handled above, so it needs its own case.
    case SDL_SCANCODE_0:
      return Key::Num0;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_GRAVE:
      return Key::BackQuote;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightControl;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    // PumpEvents drops Unknown, so a key without a mapping here never reaches Input as a press or
    // release.
    default:
      return Key::Unknown;
  }
}

// Owns the window, the GL context and one reference to SDL's video subsystem, which
// CreateSdlWindow acquired before constructing it.
class SdlWindow final : public IWindow {
 public:
  SdlWindow(SDL_Window* w, SDL_GLContext c) : _window(w), _context(c) {}
  ~SdlWindow() override {
    // The order matters: the context goes before the window it was made for, and the video
    // subsystem is released last because both belong to it.
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Drains SDL's whole queue into the input. A quit request only changes the result to false;
  // events queued behind it are still delivered.
  bool PumpEvents(Input& input) override {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          open = false;
          break;
        case SDL_WINDOWEVENT:
          // Remembered until TakeResized collects it, so several size changes in one pump are
          // reported as one.
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) _resized = true;
          break;
        case SDL_KEYDOWN:
          // The system repeats key-down events while a key is held; passing on just the first
          // makes one press per physical press.
          if (!e.key.repeat) {
            Key k = MapKey(e.key.keysym.scancode);
            if (k != Key::Unknown) input.PressKey(k);
          }
          break;
        case SDL_KEYUP: {
          Key k = MapKey(e.key.keysym.scancode);
          if (k != Key::Unknown) input.ReleaseKey(k);
          break;
        }
        // Text comes separately from key presses, as UTF-8 with layout, shift and input method
        // already applied.
        case SDL_TEXTINPUT:
          input.Type(e.text.text);
          break;
        case SDL_APP_DIDENTERBACKGROUND:
          input.SendToBackground();
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // Touch also arrives as synthetic mouse events; the finger events carry it.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          input.Pointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                         ToDrawable(e.button.x, e.button.y), 0});
          break;
        case SDL_MOUSEMOTION:
          // Mouse moves are passed on whether or not a button is held, under the same pointer 0 as
          // the left button.
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          input.Pointer({PointerEvent::Kind::Move, ToDrawable(e.motion.x, e.motion.y), 0});
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
          // SDL gives finger positions as fractions of the window, so they are multiplied by the
          // drawable size rather than passed through ToDrawable: (0.5, 0.25) on 1080 by 1920
          // becomes (540, 480).
          const glm::vec2 size = DrawableSize();
          const auto kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                            : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                     : PointerEvent::Kind::Move;
          // Finger ids start after the mouse's pointer 0.
          input.Pointer(
              {kind, glm::vec2(e.tfinger.x, e.tfinger.y) * size, static_cast<std::int32_t>(e.tfinger.fingerId % 1000) + 1});
          break;
        }
        default:
          break;
      }
    }
    return open;
  }

  void SwapBuffers() override { SDL_GL_SwapWindow(_window); }

  // The size in pixels, which on a high-density screen can be larger than the window size SDL uses
  // for mouse positions.
  glm::ivec2 DrawableSize() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
  }
  // Reading clears the flag, so one resize is seen by one caller only.
  bool TakeResized() override {
    const bool r = _resized;
    _resized = false;
    return r;
  }
  // Acts on the current GL context, which CreateSdlWindow has set. A refusal is logged and
  // otherwise ignored, and a refused interval of 0 is not even logged.
  void SetSwapInterval(std::int32_t interval) override {
    if (SDL_GL_SetSwapInterval(interval) != 0 && interval != 0)
      Log::Info("vertical sync {} is not available here: {}", interval, SDL_GetError());
  }
  std::string Clipboard() const override {
    // SDL hands over an allocated copy that must be released with SDL_free; a null result is
    // returned as the empty string.
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
  void SetClipboard(const std::string& text) override {
    if (SDL_SetClipboardText(text.c_str()) != 0) Log::Warning("could not set the clipboard: {}", SDL_GetError());
  }
  std::string GlDescription() const override { return _description; }
  void SetDescription(std::string d) { _description = std::move(d); }

 private:
  // Converts mouse positions from window units to pixels, so that they share one space with
  // touches. With an 800 by 600 window and a 1600 by 1200 drawable, (100, 50) becomes (200, 100).
  // A window without area keeps a scale of 1, avoiding a division by zero.
  glm::vec2 ToDrawable(int x, int y) const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    const glm::vec2 d = DrawableSize();
    const glm::vec2 scale = (ww > 0 && wh > 0) ? d / glm::vec2(ww, wh) : glm::vec2(1);
    return glm::vec2(x, y) * scale;
  }

  SDL_Window* _window;
  SDL_GLContext _context;
  bool _resized = false;
  std::string _description;
};

}  // namespace

// Returns null with the reason in error when no window can be made. On success the window holds
// the video subsystem reference and error is left untouched.
std::unique_ptr<IWindow> CreateSdlWindow(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL could not start its video subsystem: ") + SDL_GetError();
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;

  // ES 3.0 first, so the renderer runs as it will on a phone; desktop 3.3 core otherwise,
  // unless the renderer was built for GL ES alone.
  struct Attempt {
    int profile, major, minor;
  };
#if SWAYSHOT_GLES3_ONLY
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
#else
  const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
#endif
  std::string failures;
  for (const Attempt& a : attempts) {
    // Clears what the previous attempt requested. The attributes have to be set before
    // SDL_CreateWindow, since SDL reads them when it creates the window and the context.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                     options.height, flags);
    // A failed attempt is noted and the next one tried; the notes reach the caller only if every
    // attempt fails.
    if (!w) {
      failures += std::string(failures.empty() ? "" : "; ") + SDL_GetError();
      continue;
    }
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) {
      failures += std::string(failures.empty() ? "" : "; ") + SDL_GetError();
      // The next attempt needs a window created with its own attributes, so this one is not
      // reused.
      SDL_DestroyWindow(w);
      continue;
    }
    SDL_GL_MakeCurrent(w, c);
    // From here the SdlWindow destructor releases both handles and the subsystem.
    auto win = std::make_unique<SdlWindow>(w, c);
    // The version named is the one requested in this attempt, not one read back from the driver.
    win->SetDescription(std::string(a.profile == SDL_GL_CONTEXT_PROFILE_ES ? "GL ES " : "GL core ") + std::to_string(a.major) +
                        "." + std::to_string(a.minor) + " context on SDL driver " + SDL_GetCurrentVideoDriver());
    return win;
  }
  error = "no GL ES 3.0 or GL 3.3 context could be created: " + failures;
  // No SdlWindow exists to release the subsystem on this path, so the successful initialisation
  // above is balanced here.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return nullptr;
}

}  // namespace engine
