/*
 * Scrolls by normalized position: y runs from 0 at the bottom to 1 at the top.
 */
#include "framework/ui/ScrollRectExtensions.h"

#include "engine/ui/ScrollRect.h"

namespace Tavrin::Utility {

void ScrollRectExtensions::ScrollToTop(engine::ScrollRect& scrollRect) { scrollRect.SetNormalizedPosition({0, 1}); }
void ScrollRectExtensions::ScrollToBottom(engine::ScrollRect& scrollRect) { scrollRect.SetNormalizedPosition({0, 0}); }

}  // namespace Tavrin::Utility
