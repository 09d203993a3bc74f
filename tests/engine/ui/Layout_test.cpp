/*
 * Builds small trees of UI elements, lays them out and compares the resulting screen rectangles
 * with sums worked out by hand. Layout comes about in two ways: RebuildLayout handles one panel
 * without a frame, while Frame leaves it to the installed UI systems. Since y points up, a child
 * stacked from the top has its y found by subtracting from the parent's upper edge.
 */
#include <gtest/gtest.h>

#include "engine/ui/Layout.h"
#include "tests/engine/ui/UiFixture.h"

using namespace engine;
using ui_test::UiWorld;

namespace {

// Screen rectangles of the children, as (x, y, w, h) with y up.
std::vector<glm::vec4> ChildRects(GameObject& parent) {
  // Inactive and ignored children are listed too, so an index is the child's place under the
  // parent, in order of creation, not its place in the layout.
  std::vector<glm::vec4> out;
  for (Transform* t : parent.transform().Children()) {
    const UiRect r = t->gameObject().GetComponent<RectTransform>()->ScreenRect();
    out.emplace_back(r.min.x, r.min.y, r.size.x, r.size.y);
  }
  return out;
}

TEST(LayoutTest, VerticalGroupStacksFromTheTopAndSkipsInactiveOrIgnoredChildren) {
  UiWorld w;
  auto& panel = w.Element("panel", {100, 100}, {300, 500});
  auto& group = panel.AddComponent<VerticalLayoutGroup>();
  // Left, right, top, bottom: children start at x 100 + 10 and are 300 - 10 - 20 = 270 wide, and
  // the first begins 30 below the panel's top edge at 600.
  group.padding = {10, 20, 30, 0};
  group.spacing = 5;
  auto& a = w.Element("a", {0, 0}, {1, 1}, &panel);
  a.AddComponent<LayoutElement>().preferredHeight = 50;
  auto& hidden = w.Element("hidden", {0, 0}, {1, 40}, &panel);
  hidden.SetActive(false);
  auto& free = w.Element("free", {7, 7}, {9, 9}, &panel);
  free.AddComponent<LayoutElement>().ignoreLayout = true;
  w.Element("b", {0, 0}, {1, 40}, &panel);  // keeps its own height
  RebuildLayout(panel);
  const auto r = ChildRects(panel);
  EXPECT_EQ(r[0], glm::vec4(110, 600 - 30 - 50, 270, 50));
  EXPECT_EQ(r[2], glm::vec4(107, 107, 9, 9));  // untouched
  EXPECT_EQ(r[3], glm::vec4(110, 600 - 30 - 50 - 5 - 40, 270, 40));
  EXPECT_FLOAT_EQ(group.PreferredHeight(), 30 + 50 + 5 + 40);
}

// The frame lays out only the groups and fitters it knows of: those made before the system
// too, innermost first (the outer group stacks the inner panel at the height it fitted to).
TEST(LayoutTest, TheFrameLaysOutGroupsMadeBeforeTheSystemInnermostFirst) {
  // A bare TestWorld, because UiWorld installs the UI while it is constructed and these groups
  // must exist before InstallUi runs.
  testing_support::TestWorld w;
  auto element = [&](const std::string& name, float height, GameObject* parent) -> GameObject& {
    auto& g = w.CreateObject(name, parent ? &parent->transform() : nullptr);
    auto& r = g.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.sizeDelta = {200, height};
    return g;
  };
  auto& canvas = element("canvas", 960, nullptr);
  canvas.AddComponent<Canvas>();
  auto& outer = element("outer", 600, &canvas);
  outer.AddComponent<VerticalLayoutGroup>().childControlHeight = false;
  // Only 1 high until its fitter makes it 90: an outer group laid out first would place the
  // element below for the old height.
  auto& inner = element("inner", 1, &outer);
  inner.AddComponent<VerticalLayoutGroup>().spacing = 10;
  inner.AddComponent<ContentSizeFitter>();
  element("a", 40, &inner);
  element("b", 40, &inner);
  auto& below = element("below", 30, &outer);
  InstallUi(w);
  w.Frame();
  const UiRect in = inner.GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(in.size.y, 40 + 10 + 40);
  EXPECT_FLOAT_EQ(in.Max().y, outer.GetComponent<RectTransform>()->ScreenRect().Max().y);  // at the top
  EXPECT_FLOAT_EQ(below.GetComponent<RectTransform>()->ScreenRect().Max().y, in.min.y);    // stacked under it
}

TEST(LayoutTest, GridFillsRowsAndTheFitterSizesTheGrid) {
  UiWorld w;
  auto& page = w.Element("page", {0, 0}, {0, 0});
  auto& pr = *page.GetComponent<RectTransform>();
  // Spans the canvas's top edge with the pivot on it, so the page is 540 wide and grows downwards
  // as the fitter changes its height.
  pr.anchorMin = {0, 1};
  pr.anchorMax = {1, 1};
  pr.pivot = {0.5f, 1};
  pr.sizeDelta = {0, 0};
  auto& grid = page.AddComponent<GridLayoutGroup>();
  grid.cellSize = {160, 200};
  grid.cellSpacing = {10, 20};
  auto& fit = page.AddComponent<ContentSizeFitter>();
  fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  for (int i = 0; i < 7; ++i) w.Element("cell" + std::to_string(i), {0, 0}, {1, 1}, &page);
  w.Frame();                         // the system lays out every frame
  EXPECT_EQ(grid.ColumnCount(), 3);  // 540 wide: three cells of 160 and two gaps of 10
  const auto r = ChildRects(page);
  EXPECT_EQ(r[0], glm::vec4(0, 960 - 200, 160, 200));
  EXPECT_EQ(r[2], glm::vec4(340, 960 - 200, 160, 200));
  EXPECT_EQ(r[3], glm::vec4(0, 960 - 420, 160, 200));
  EXPECT_EQ(r[6], glm::vec4(0, 960 - 640, 160, 200));
  EXPECT_FLOAT_EQ(pr.ScreenRect().size.y, 3 * 200 + 2 * 20);
  // A set column count replaces the one derived from the width: seven cells in twos need four
  // rows, 860 high.
  grid.columns = 2;
  w.Frame();
  EXPECT_FLOAT_EQ(pr.ScreenRect().size.y, 4 * 200 + 3 * 20);
}

TEST(LayoutTest, HorizontalGroupLinesChildrenUpAndCentresThem) {
  UiWorld w;
  auto& row = w.Element("row", {0, 0}, {400, 100});
  auto& group = row.AddComponent<HorizontalLayoutGroup>();
  group.spacing = 10;
  w.Element("a", {0, 0}, {50, 20}, &row);
  w.Element("b", {0, 0}, {30, 60}, &row);
  RebuildLayout(row);
  const auto r = ChildRects(row);
  // Children keep their sizes and are centred in the row's height: (100 - 20) / 2 = 40 here, (100
  // - 60) / 2 = 20 for the next.
  EXPECT_EQ(r[0], glm::vec4(0, 40, 50, 20));
  EXPECT_EQ(r[1], glm::vec4(60, 20, 30, 60));
  EXPECT_FLOAT_EQ(group.PreferredWidth(), 90);
}

}  // namespace
