#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"

namespace engine {

UiRect UiRect::Intersect(const UiRect& o) const {
  const glm::vec2 lo = glm::max(min, o.min);
  const glm::vec2 hi = glm::min(Max(), o.Max());
  return {lo, glm::max(hi - lo, glm::vec2(0))};
}

RectTransform* RectTransform::ParentRect() const {
  const Transform* p = transform().Parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

namespace {

glm::vec2 PivotPoint(const RectTransform& r, const UiRect& rect) { return rect.min + rect.size * r.pivot; }

// `rect`: r's rectangle in its parent's frame; `toScreen`: the parent's frame to the screen.
void Frame(const RectTransform& r, UiRect& parentRect, UiRect& rect, UiMapping& toScreen) {
  if (RectTransform* p = r.ParentRect()) {
    UiRect pp, prect;
    UiMapping pmap;
    Frame(*p, pp, prect, pmap);
    // Children live in the parent's frame, scaled about the parent's pivot.
    const glm::vec2 s(p->transform().LocalScale());
    const glm::vec2 c = PivotPoint(*p, prect);
    toScreen.scale = pmap.scale * s;
    toScreen.offset = c * (glm::vec2(1) - s) * pmap.scale + pmap.offset;
    parentRect = prect;
  } else {
    const Canvas* canvas = r.GetComponentInParent<Canvas>(true);
    if (canvas) {
      parentRect = {{0, 0}, canvas->UnitSize()};
      toScreen = {glm::vec2(canvas->ScaleFactor()), {0, 0}};
    } else {
      parentRect = {{0, 0}, UiScreenSize(r.world())};
      toScreen = {};
    }
    // The root of a canvas covers the whole screen whatever its own fields say.
    if (r.GetComponent<Canvas>()) {
      rect = parentRect;
      return;
    }
  }
  const glm::vec2 aMin = parentRect.min + r.anchorMin * parentRect.size;
  const glm::vec2 aMax = parentRect.min + r.anchorMax * parentRect.size;
  const glm::vec2 size = (aMax - aMin) + r.sizeDelta;
  const glm::vec2 pivotPos = aMin + (aMax - aMin) * r.pivot + r.anchoredPosition;
  rect = {pivotPos - size * r.pivot, size};
}

}  // namespace

void RectTransform::Resolve(UiRect& parentRect, UiRect& rect, UiMapping& mapping) const { Frame(*this, parentRect, rect, mapping); }

UiRect RectTransform::LocalRect() const {
  UiRect pr, r;
  UiMapping m;
  Frame(*this, pr, r, m);
  return r;
}

UiRect RectTransform::ScreenRect() const {
  UiRect pr, r;
  UiMapping m;
  Frame(*this, pr, r, m);
  const glm::vec2 s(transform().LocalScale());
  const glm::vec2 c = PivotPoint(*this, r);
  const UiRect scaled{c + (r.min - c) * s, r.size * s};
  UiRect out = m.Apply(scaled);
  // A negative scale flips the rectangle; keep min at the lower-left corner.
  for (int i = 0; i < 2; ++i)
    if (out.size[i] < 0) {
      out.min[i] += out.size[i];
      out.size[i] = -out.size[i];
    }
  return out;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  UiRect pr, r;
  UiMapping m;
  Frame(*this, pr, r, m);
  sizeDelta[axis] = size - pr.size[axis] * (anchorMax[axis] - anchorMin[axis]);
}

}  // namespace engine
