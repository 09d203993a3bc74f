#pragma once
// The window and input backend: one interface, one file per backend (SDL2, on the desktop and
// over the page's canvas in a browser).

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace engine {

class Input;

struct WindowOptions {
  std::string title = "Swayshot";
  std::int32_t width = 540;  // portrait 9:16
  std::int32_t height = 960;
  bool resizable = true;
  bool hidden = false;  // benchmarks and screenshot tests
};

class IWindow {
 public:
  virtual ~IWindow() = default;
  // Feeds this frame's keyboard, pointer and text events into `input`; false once the user
  // asked to close the window.
  virtual bool PumpEvents(Input& input) = 0;
  virtual void SwapBuffers() = 0;
  // Size of the GL drawable in pixels (what the renderer draws and pointer events use).
  virtual glm::ivec2 DrawableSize() const = 0;
  // True once after the drawable changed size.
  virtual bool TakeResized() = 0;
  virtual void SetSwapInterval(std::int32_t interval) = 0;
  virtual std::string Clipboard() const = 0;
  virtual void SetClipboard(const std::string& text) = 0;
  // "OpenGL ES 3.2 Mesa ..." and the like, for the log.
  virtual std::string GlDescription() const = 0;
};

// Whether there is a display to open a window on. On the desktop: DISPLAY, WAYLAND_DISPLAY or
// SDL_VIDEODRIVER is set (SDL_VIDEODRIVER=offscreen renders with no X server at all, so it
// counts); a browser always has the page's canvas.
bool HasDisplay();

// Opens a window with a GL ES 3.0 context (desktop GL 3.3 core where ES is not offered).
// Returns null and sets `error` when there is no display or no GL.
std::unique_ptr<IWindow> CreateSdlWindow(const WindowOptions& options, std::string& error);

}  // namespace engine
