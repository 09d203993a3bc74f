#pragma once
// A screen-space user-interface root. Its enabled flag shows and hides everything under it,
// for drawing and for pointer presses. Canvases draw in ascending sortingOrder, then in
// hierarchy order; a later one is on top. The canvas scales its reference resolution to the
// screen (keeping the aspect of the units), so layouts made for 540 x 960 follow the window.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Canvas : public Component {
 public:
  std::int32_t sortingOrder = 0;
  glm::vec2 referenceResolution{540, 960};

  static void Describe(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder).Field("referenceResolution", &Canvas::referenceResolution);
  }

  // Canvas units per screen pixel, inverted: pixels = units * ScaleFactor().
  float ScaleFactor() const;
  // The size of the screen in canvas units.
  glm::vec2 UnitSize() const;
  // Shown: enabled, on an active object, and every canvas above it enabled too.
  bool IsShown() const;
};

// The screen size the user interface lays out for (pixels); the window keeps it current.
// Headless worlds use the portrait default of 540 x 960.
glm::vec2 UiScreenSize(const World& world);

}  // namespace engine
