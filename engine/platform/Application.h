#pragma once
// Application services the game calls: frame-rate target, vertical sync, the editor flag and
// the system clipboard. They reach the window backend when one is open and keep their values
// otherwise, so headless runs and tests see the same behaviour minus the window.

#include <cstdint>
#include <string>

namespace engine {

class IWindow;

class Application {
 public:
  // -1: no target (run as fast as the loop goes, or as vertical sync allows).
  static std::int32_t TargetFrameRate();
  static void SetTargetFrameRate(std::int32_t fps);
  // 0: no vertical sync; 1: every vertical blank; 2: every second one.
  static std::int32_t VSyncCount();
  static void SetVSyncCount(std::int32_t count);
  // There is no editor; the command-line tools stand in for its commands.
  static bool IsEditor() { return false; }

  static std::string Clipboard();
  static void SetClipboard(const std::string& text);

  // The window backend registers itself while it is open.
  static void AttachWindow(IWindow* window);
  static void DetachWindow(IWindow* window);
  static IWindow* Window();
};

}  // namespace engine
