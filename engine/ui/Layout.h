#pragma once
// Automatic layout. A vertical layout group stacks its active children from the top; a
// content-size fitter sizes its own rectangle to what its layout group (or text) prefers;
// a layout element states a child's preferred height and width or takes it out of layout.
// The user-interface system runs layout every frame before pointer routing and drawing;
// RebuildLayout runs it at once for one hierarchy.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class RectTransform;

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  static void Describe(TypeBuilder<RectOffset>& t) {
    t.Field("left", &RectOffset::left).Field("right", &RectOffset::right).Field("top", &RectOffset::top).Field("bottom", &RectOffset::bottom);
  }
};

class LayoutElement : public Component {
 public:
  float preferredWidth = -1;  // < 0: not set
  float preferredHeight = -1;
  bool ignoreLayout = false;
  static void Describe(TypeBuilder<LayoutElement>& t) {
    t.Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("ignoreLayout", &LayoutElement::ignoreLayout);
  }
};

class VerticalLayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;
  // Children take the group's inner width (otherwise they keep theirs, left-aligned).
  bool childControlWidth = true;
  // Children take their preferred height (otherwise they keep theirs).
  bool childControlHeight = true;

  // Positions the children; returns the height the group prefers.
  float Arrange();
  float PreferredHeight() const;

  static void Describe(TypeBuilder<VerticalLayoutGroup>& t) {
    t.Field("padding", &VerticalLayoutGroup::padding)
        .Field("spacing", &VerticalLayoutGroup::spacing)
        .Field("childControlWidth", &VerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &VerticalLayoutGroup::childControlHeight);
  }
};

class ContentSizeFitter : public Component {
 public:
  enum class FitMode : std::int32_t { Unconstrained = 0, PreferredSize = 1 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::PreferredSize;
  void Fit();
  static void Describe(TypeBuilder<ContentSizeFitter>& t) {
    t.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
  }
};

// The height a child asks for in a layout: its layout element, else its text, else its size.
float PreferredHeightOf(const RectTransform& child, float width);

// Runs layout for the hierarchy under `root`, deepest groups first.
void RebuildLayout(GameObject& root);

}  // namespace engine
