/*
 * Decides which graphics are drawn and take a press, and measures label text through an installed
 * hook or, without one, a rough estimate.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::Rect() const { return GetComponent<RectTransform>(); }
Canvas* Graphic::GetCanvas() const { return GetComponentInParent<Canvas>(true); }

bool Graphic::IsDrawn() const {
  if (!IsActiveAndEnabled()) return false;
  const Canvas* c = GetCanvas();
  return c && c->IsShown();
}

bool Graphic::HitTest(glm::vec2 p) const {
  if (!_raycastTarget || !IsDrawn()) return false;
  const RectTransform* r = Rect();
  if (!r || !r->ScreenRect().Contains(p)) return false;
  // Starts at the graphic's own object, so a mask sitting beside it clips it too.
  for (const Transform* t = &transform(); t; t = t->Parent()) {
    const GameObject& g = t->gameObject();
    if (g.GetComponent<RectMask>()) {
      const RectTransform* mr = g.GetComponent<RectTransform>();
      if (mr && !mr->ScreenRect().Contains(p)) return false;
    }
  }
  return true;
}

namespace {

TextLabel::Measure& MeasureHook() {
  // Built on first use, so a hook may be installed even during static initialisation.
  static TextLabel::Measure m;
  return m;
}

// Without font metrics: an average glyph of 0.55 em, lines of 1.2 em, wrapping at spaces.
glm::vec2 Estimate(const std::string& text, float fontSize, float wrapWidth) {
  const float adv = 0.55f * fontSize, lineH = 1.2f * fontSize;
  float widest = 0, x = 0;
  int lines = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      widest = std::max(widest, x);
      x = 0;
      ++lines;
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\n') ++j;
    const float word = adv * static_cast<float>(j - i);
    // A word wider than the limit stays whole on its own line. At size 10 an advance is 5.5: in
    // width 20, "ab cd" stands at 16.5 after the space and would reach 27.5, so it breaks, and
    // 16.5 less the trailing space leaves a line of 11.
    if (wrapWidth > 0 && x > 0 && x + word > wrapWidth) {
      widest = std::max(widest, x - adv);
      x = 0;
      ++lines;
    }
    x += word;
    if (j < text.size() && text[j] == ' ') {
      x += adv;
      ++j;
    }
    i = j;
  }
  widest = std::max(widest, x);
  return {widest, lineH * static_cast<float>(lines)};
}

}  // namespace

void TextLabel::SetMeasure(Measure m) { MeasureHook() = std::move(m); }

glm::vec2 TextLabel::PreferredSize(float width) const {
  // Zero is how both measuring routes are told not to wrap.
  const float w = _wrap ? width : 0;
  if (MeasureHook()) return MeasureHook()(_text, static_cast<float>(_fontSize), w);
  return Estimate(_text, static_cast<float>(_fontSize), w);
}

}  // namespace engine
