#pragma once
// Automatic layout. Layout groups place their active children (stacked, in a row or in a
// grid); a
// content-size fitter sizes its own rectangle to what its layout group (or text) prefers;
// a layout element states a child's preferred height and width or takes it out of layout.
// The user-interface system runs layout every frame before pointer routing and drawing;
// RebuildLayout runs it at once for one hierarchy.

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class RectTransform;

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  static void Describe(TypeBuilder<RectOffset>& t) {
    t.Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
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

// Base of the layout groups: arranges the active children of its object.
class LayoutGroup : public Component {
 public:
  RectOffset padding;
  float spacing = 0;

  // Positions the children; returns the height the group prefers.
  virtual float Arrange() = 0;
  virtual float PreferredHeight() const = 0;
  virtual float PreferredWidth() const = 0;

  static void Describe(TypeBuilder<LayoutGroup>& t) {
    t.Field("padding", &LayoutGroup::padding).Field("spacing", &LayoutGroup::spacing);
  }

 protected:
  void OnCreate() override;  // joins the frame's layout
};

// Stacks the children from the top.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  // Children take the group's inner width (otherwise they keep theirs, left-aligned).
  bool childControlWidth = true;
  // Children take their preferred height (otherwise they keep theirs).
  bool childControlHeight = true;

  float Arrange() override;
  float PreferredHeight() const override;
  float PreferredWidth() const override;

  static void Describe(TypeBuilder<VerticalLayoutGroup>& t) {
    t.Base<LayoutGroup>()
        .Field("childControlWidth", &VerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &VerticalLayoutGroup::childControlHeight);
  }
};

// Lines the children up from the left, each keeping its size, centred vertically.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  float Arrange() override;
  float PreferredHeight() const override;
  float PreferredWidth() const override;
  static void Describe(TypeBuilder<HorizontalLayoutGroup>& t) { t.Base<LayoutGroup>(); }
};

// Places the children in cells of one size, row by row from the top-left, `columns` to a row
// (as many as fit the width when columns <= 0).
class GridLayoutGroup : public LayoutGroup {
 public:
  glm::vec2 cellSize{100, 100};
  glm::vec2 cellSpacing{0, 0};
  std::int32_t columns = 0;

  float Arrange() override;
  float PreferredHeight() const override;
  float PreferredWidth() const override;
  std::int32_t ColumnCount() const;

  static void Describe(TypeBuilder<GridLayoutGroup>& t) {
    t.Base<LayoutGroup>()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("cellSpacing", &GridLayoutGroup::cellSpacing)
        .Field("columns", &GridLayoutGroup::columns);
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

 protected:
  void OnCreate() override;  // joins the frame's layout
};

// The height a child asks for in a layout: its layout element, else its text, else its size.
float PreferredHeightOf(const RectTransform& child, float width);

// Runs layout for the hierarchy under `root`, deepest groups first.
void RebuildLayout(GameObject& root);
// Runs the layout group and the size fitter of one object (its children already laid out).
void ArrangeLayoutOf(GameObject& g);

}  // namespace engine
