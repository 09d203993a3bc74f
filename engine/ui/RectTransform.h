#pragma once
// Rectangle placement of a user-interface element inside its parent's rectangle.
//
// Coordinates are canvas units with y up and the origin at the bottom-left of the screen.
// Anchors are fractions of the parent rectangle (min and max corners); the pivot is a fraction
// of the element's own rectangle; anchoredPosition places the pivot relative to the point the
// anchors give for it; sizeDelta is the size added to the anchors' span. The object's local
// scale (x, y) scales the element about its pivot, children included (tweens use it).

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

struct UiRect {
  glm::vec2 min{0};
  glm::vec2 size{0};
  glm::vec2 Max() const { return min + size; }
  glm::vec2 Center() const { return min + size * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
  UiRect Intersect(const UiRect& o) const;
};

// Canvas units to screen pixels: screen = local * scale + offset.
struct UiMapping {
  glm::vec2 scale{1};
  glm::vec2 offset{0};
  glm::vec2 Apply(glm::vec2 p) const { return p * scale + offset; }
  UiRect Apply(const UiRect& r) const { return {Apply(r.min), r.size * scale}; }
};

class RectTransform : public Component {
 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0};
  glm::vec2 sizeDelta{100};

  static void Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
  }

  // Fills the parent rectangle.
  void Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
  }
  // Fixed size at an anchor point (all three the same fraction of the parent).
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
  }

  // The rectangle in the parent's canvas units (before this element's own scale).
  UiRect LocalRect() const;
  // On the screen, in pixels (y up, origin bottom-left), after every scale above.
  UiRect ScreenRect() const;
  glm::vec2 Size() const { return LocalRect().size; }
  // Sets the size along one axis (0 x, 1 y) whatever the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The nearest RectTransform above this one, or null at a canvas root.
  RectTransform* ParentRect() const;
  // Canvas units of the parent rectangle and the mapping of this element's frame to the screen.
  void Resolve(UiRect& parentRect, UiRect& rect, UiMapping& mapping) const;
};

}  // namespace engine
