/*
 * Holds the frame-rate, vertical-sync and clipboard values in one function-local State and passes
 * sync and clipboard calls on to the attached window, if there is one.
 */
#include "engine/platform/Application.h"

#include "engine/platform/Window.h"

namespace engine {

namespace {
struct State {
  std::int32_t targetFrameRate = -1;
  std::int32_t vSyncCount = 1;
  std::string clipboard;  // used while no window is open
  IWindow* window = nullptr;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

std::int32_t Application::TargetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(std::int32_t fps) { S().targetFrameRate = fps > 0 ? fps : -1; }

std::int32_t Application::VSyncCount() { return S().vSyncCount; }
void Application::SetVSyncCount(std::int32_t count) {
  // Clamped to 0 through 4: -2 becomes 0 and 7 becomes 4.
  S().vSyncCount = count < 0 ? 0 : (count > 4 ? 4 : count);
  if (S().window) S().window->SetSwapInterval(S().vSyncCount);
}

std::string Application::Clipboard() { return S().window ? S().window->Clipboard() : S().clipboard; }
void Application::SetClipboard(const std::string& text) {
  if (S().window)
    S().window->SetClipboard(text);
  else
    S().clipboard = text;
}

void Application::AttachWindow(IWindow* window) {
  S().window = window;
  // Applies a sync count chosen before the window existed.
  if (window) window->SetSwapInterval(S().vSyncCount);
}
void Application::DetachWindow(IWindow* window) {
  // Ignores a window that is no longer the current one, so a late detach cannot unregister its
  // successor.
  if (S().window == window) S().window = nullptr;
}
IWindow* Application::Window() { return S().window; }

}  // namespace engine
