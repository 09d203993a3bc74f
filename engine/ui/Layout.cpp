/*
 * Sizes and places user-interface rectangles by writing the anchors, sizeDelta and
 * anchoredPosition of RectTransforms. Measuring and placing are separate: the const Preferred
 * methods read rectangles and change nothing, while Arrange moves the direct children of one
 * group. RebuildLayout walks a hierarchy depth first and hands each object to ArrangeLayoutOf,
 * which runs its group and then its fitter, so parents measure finished children. Groups and
 * fitters join the UiSystem on creation, if the world has one.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Calls f(RectTransform&) for each child the group lays out, in order; no list is made, since
// layout runs every frame.
template <class F>
void ForEachLayoutChild(const GameObject& g, F&& f) {
  for (Transform* c : g.transform().Children()) {
    GameObject& child = c->gameObject();
    if (!child.ActiveSelf()) continue;
    const LayoutElement* le = child.GetComponent<LayoutElement>();
    // The child is left out of its parent's group, but RebuildLayout still descends into it and
    // lays out its own children.
    if (le && le->ignoreLayout) continue;
    if (auto* r = child.GetComponent<RectTransform>()) f(*r);
  }
}

std::size_t LayoutChildCount(const GameObject& g) {
  std::size_t n = 0;
  ForEachLayoutChild(g, [&](RectTransform&) { ++n; });
  return n;
}

}  // namespace

// An explicit height of 0 counts as set, and a group on the child outranks its text. `width`
// matters to text alone; a nested group measures against its own rectangle.
float PreferredHeightOf(const RectTransform& child, float width) {
  const GameObject& g = child.gameObject();
  if (const LayoutElement* le = g.GetComponent<LayoutElement>(); le && le->preferredHeight >= 0) return le->preferredHeight;
  if (const LayoutGroup* v = g.GetComponent<LayoutGroup>()) return v->PreferredHeight();
  if (const TextLabel* t = g.GetComponent<TextLabel>()) return t->PreferredSize(width).y;
  return child.LocalRect().size.y;
}

float VerticalLayoutGroup::PreferredHeight() const {
  const RectTransform* self = GetComponent<RectTransform>();
  const float inner = self ? self->LocalRect().size.x - padding.left - padding.right : 0;
  float h = padding.top + padding.bottom;
  std::size_t i = 0;
  ForEachLayoutChild(gameObject(), [&](RectTransform& c) {
    const float w = childControlWidth ? inner : c.LocalRect().size.x;
    h += childControlHeight ? PreferredHeightOf(c, w) : c.LocalRect().size.y;
    // Spacing goes between children, not after the last: three of height 20 with spacing 5 and
    // padding 10 + 10 give 20 + 60 + 10 = 90.
    if (i++ > 0) h += spacing;
  });
  return h;
}

float VerticalLayoutGroup::PreferredWidth() const {
  float w = 0;
  ForEachLayoutChild(gameObject(), [&](const RectTransform& c) { w = std::max(w, c.LocalRect().size.x); });
  return w + padding.left + padding.right;
}

float VerticalLayoutGroup::Arrange() {
  const RectTransform* self = GetComponent<RectTransform>();
  if (!self) return 0;
  const float inner = self->LocalRect().size.x - padding.left - padding.right;
  float y = padding.top;
  // Counted beforehand so that the loop can tell the last child, which gets no spacing after it.
  const std::size_t count = LayoutChildCount(gameObject());
  std::size_t i = 0;
  ForEachLayoutChild(gameObject(), [&](RectTransform& c) {
    // Both sizes are read before the anchors change, because LocalRect depends on them.
    const float w = childControlWidth ? inner : c.LocalRect().size.x;
    const float h = childControlHeight ? PreferredHeightOf(c, w) : c.LocalRect().size.y;
    c.anchorMin = c.anchorMax = {0, 1};
    c.sizeDelta = {w, h};
    // y grows downwards from the group's top edge while the canvas has y up, hence the minus sign.
    // The pivot is measured from the child's bottom, so it lies h * (1 - pivot.y) below the
    // child's top: y 10, h 40 and pivot 0.5 give -30.
    c.anchoredPosition = {padding.left + w * c.pivot.x, -(y + h * (1 - c.pivot.y))};
    y += h + (++i < count ? spacing : 0);
  });
  return y + padding.bottom;
}

float HorizontalLayoutGroup::PreferredWidth() const {
  float w = padding.left + padding.right;
  std::size_t i = 0;
  ForEachLayoutChild(gameObject(), [&](const RectTransform& c) { w += c.LocalRect().size.x + (i++ > 0 ? spacing : 0); });
  return w;
}

float HorizontalLayoutGroup::PreferredHeight() const {
  float h = 0;
  ForEachLayoutChild(gameObject(), [&](const RectTransform& c) { h = std::max(h, c.LocalRect().size.y); });
  return h + padding.top + padding.bottom;
}

float HorizontalLayoutGroup::Arrange() {
  const RectTransform* self = GetComponent<RectTransform>();
  if (!self) return 0;
  const float innerH = self->LocalRect().size.y - padding.top - padding.bottom;
  float x = padding.left;
  ForEachLayoutChild(gameObject(), [&](RectTransform& c) {
    // Taken before the anchors collapse to one point; a stretched child would otherwise lose the
    // size its anchors gave it.
    const glm::vec2 size = c.LocalRect().size;
    c.anchorMin = c.anchorMax = {0, 1};
    c.sizeDelta = size;
    // Half the spare height goes above the child: with inner height 100, child height 40 and top
    // padding 10, its top lies 40 down. A taller child sticks out equally at both ends.
    c.anchoredPosition = {x + size.x * c.pivot.x, -(padding.top + (innerH - size.y) * 0.5f + size.y * (1 - c.pivot.y))};
    x += size.x + spacing;
  });
  return PreferredHeight();
}

std::int32_t GridLayoutGroup::ColumnCount() const {
  if (columns > 0) return columns;
  const RectTransform* self = GetComponent<RectTransform>();
  const float inner = self ? self->LocalRect().size.x - padding.left - padding.right : 0;
  const float step = cellSize.x + cellSpacing.x;
  // n columns have n - 1 gaps, so one gap is added before dividing: inner width 320, cells of 100
  // and gaps of 10 give 330 / 110 = 3. The result is at least 1, as callers divide by it.
  return std::max(1, step > 0 ? static_cast<std::int32_t>((inner + cellSpacing.x) / step) : 1);
}

float GridLayoutGroup::PreferredHeight() const {
  const auto n = static_cast<std::int32_t>(LayoutChildCount(gameObject()));
  // Rounds up, so 7 children in 3 columns take 3 rows; no children give 0 rows and just the
  // padding.
  const std::int32_t cols = ColumnCount(), rows = (n + cols - 1) / cols;
  return padding.top + padding.bottom +
         (rows > 0 ? static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * cellSpacing.y : 0);
}

float GridLayoutGroup::PreferredWidth() const {
  const auto n = static_cast<std::int32_t>(LayoutChildCount(gameObject()));
  // Columns without children are not asked for, though an empty grid still asks for one cell.
  const std::int32_t cols = std::min(ColumnCount(), std::max(n, 1));
  return padding.left + padding.right + static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * cellSpacing.x;
}

float GridLayoutGroup::Arrange() {
  const std::int32_t cols = ColumnCount();
  std::int32_t i = 0;
  ForEachLayoutChild(gameObject(), [&](RectTransform& c) {
    const std::int32_t col = i % cols, row = i / cols;
    c.anchorMin = c.anchorMax = {0, 1};
    c.sizeDelta = cellSize;
    c.anchoredPosition = {padding.left + static_cast<float>(col) * (cellSize.x + cellSpacing.x) + cellSize.x * c.pivot.x,
                          -(padding.top + static_cast<float>(row) * (cellSize.y + cellSpacing.y) + cellSize.y * (1 - c.pivot.y))};
    ++i;
  });
  return PreferredHeight();
}

void ContentSizeFitter::Fit() {
  RectTransform* self = GetComponent<RectTransform>();
  if (!self) return;
  const LayoutGroup* group = GetComponent<LayoutGroup>();
  const TextLabel* text = GetComponent<TextLabel>();
  // Width is settled before height, because the text height below is measured at the new width.
  if (horizontalFit == FitMode::PreferredSize) {
    float w = -1;
    if (const LayoutElement* le = GetComponent<LayoutElement>(); le && le->preferredWidth >= 0)
      w = le->preferredWidth;
    else if (group)
      w = group->PreferredWidth();
    else if (text)
      w = text->PreferredSize(0).x;
    // A negative value means that nothing gave a preferred size, and the rectangle stays as it is;
    // 0 is a valid size.
    if (w >= 0) self->SetSizeWithCurrentAnchors(0, w);
  }
  if (verticalFit == FitMode::PreferredSize) {
    float h = -1;
    if (group)
      h = group->PreferredHeight();
    else if (text)
      h = text->PreferredSize(self->LocalRect().size.x).y;
    else if (const LayoutElement* le = GetComponent<LayoutElement>(); le && le->preferredHeight >= 0)
      h = le->preferredHeight;
    if (h >= 0) self->SetSizeWithCurrentAnchors(1, h);
  }
}

void RebuildLayout(GameObject& root) {
  if (!root.ActiveInHierarchy()) return;
  // Children first: a group measures children that have already fitted themselves.
  for (Transform* c : root.transform().Children()) RebuildLayout(c->gameObject());
  ArrangeLayoutOf(root);
}

void LayoutGroup::OnCreate() {
  if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->AddLayoutController(*this);
}

void ContentSizeFitter::OnCreate() {
  if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->AddLayoutController(*this);
}

void ArrangeLayoutOf(GameObject& root) {
  auto* group = root.GetComponent<LayoutGroup>();
  auto* fitter = root.GetComponent<ContentSizeFitter>();
  if (group && group->IsActiveAndEnabled()) group->Arrange();
  if (fitter && fitter->IsActiveAndEnabled()) {
    fitter->Fit();
    // The fitter may have changed the rectangle that the first pass used for inner width, vertical
    // centring or column count, so the children are placed again.
    if (group && group->IsActiveAndEnabled()) group->Arrange();
  }
}

}  // namespace engine
