#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

std::vector<RectTransform*> LayoutChildren(const GameObject& g) {
  std::vector<RectTransform*> out;
  for (Transform* c : g.transform().Children()) {
    GameObject& child = c->gameObject();
    if (!child.ActiveSelf()) continue;
    const LayoutElement* le = child.GetComponent<LayoutElement>();
    if (le && le->ignoreLayout) continue;
    if (auto* r = child.GetComponent<RectTransform>()) out.push_back(r);
  }
  return out;
}

}  // namespace

float PreferredHeightOf(const RectTransform& child, float width) {
  const GameObject& g = child.gameObject();
  if (const LayoutElement* le = g.GetComponent<LayoutElement>(); le && le->preferredHeight >= 0) return le->preferredHeight;
  if (const VerticalLayoutGroup* v = g.GetComponent<VerticalLayoutGroup>()) return v->PreferredHeight();
  if (const TextLabel* t = g.GetComponent<TextLabel>()) return t->PreferredSize(width).y;
  return child.LocalRect().size.y;
}

float VerticalLayoutGroup::PreferredHeight() const {
  const RectTransform* self = GetComponent<RectTransform>();
  const float inner = self ? self->LocalRect().size.x - padding.left - padding.right : 0;
  float h = padding.top + padding.bottom;
  const auto children = LayoutChildren(gameObject());
  for (std::size_t i = 0; i < children.size(); ++i) {
    const float w = childControlWidth ? inner : children[i]->LocalRect().size.x;
    h += childControlHeight ? PreferredHeightOf(*children[i], w) : children[i]->LocalRect().size.y;
    if (i > 0) h += spacing;
  }
  return h;
}

float VerticalLayoutGroup::Arrange() {
  const RectTransform* self = GetComponent<RectTransform>();
  if (!self) return 0;
  const float inner = self->LocalRect().size.x - padding.left - padding.right;
  float y = padding.top;
  const auto children = LayoutChildren(gameObject());
  for (std::size_t i = 0; i < children.size(); ++i) {
    RectTransform& c = *children[i];
    const float w = childControlWidth ? inner : c.LocalRect().size.x;
    const float h = childControlHeight ? PreferredHeightOf(c, w) : c.LocalRect().size.y;
    c.anchorMin = c.anchorMax = {0, 1};
    c.sizeDelta = {w, h};
    c.anchoredPosition = {padding.left + w * c.pivot.x, -(y + h * (1 - c.pivot.y))};
    y += h + (i + 1 < children.size() ? spacing : 0);
  }
  return y + padding.bottom;
}

void ContentSizeFitter::Fit() {
  RectTransform* self = GetComponent<RectTransform>();
  if (!self) return;
  const VerticalLayoutGroup* group = GetComponent<VerticalLayoutGroup>();
  const TextLabel* text = GetComponent<TextLabel>();
  if (horizontalFit == FitMode::PreferredSize) {
    float w = -1;
    if (const LayoutElement* le = GetComponent<LayoutElement>(); le && le->preferredWidth >= 0)
      w = le->preferredWidth;
    else if (text)
      w = text->PreferredSize(0).x;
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
  auto* group = root.GetComponent<VerticalLayoutGroup>();
  auto* fitter = root.GetComponent<ContentSizeFitter>();
  if (group && group->IsActiveAndEnabled()) group->Arrange();
  if (fitter && fitter->IsActiveAndEnabled()) {
    fitter->Fit();
    if (group && group->IsActiveAndEnabled()) group->Arrange();
  }
}

}  // namespace engine
