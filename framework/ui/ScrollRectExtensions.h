#pragma once
// Scroll shortcuts.

namespace engine {
class ScrollRect;
}

namespace Tavrin::Utility {

class ScrollRectExtensions {
 public:
  // Normalised position (0, 1): the top.
  static void ScrollToTop(engine::ScrollRect& scrollRect);
  // Normalised position (0, 0): the bottom.
  static void ScrollToBottom(engine::ScrollRect& scrollRect);
};

}  // namespace Tavrin::Utility
