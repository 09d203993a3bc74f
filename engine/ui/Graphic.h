#pragma once
// Drawn user-interface elements: images (a sprite tinted by a colour, or a plain colour) and
// text labels. A graphic with raycastTarget takes pointer presses inside its rectangle.

#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class RectTransform;
class Canvas;

// A picture: a PNG file under the assets folder and the part of it to show (u0, v0, u1, v1).
struct Sprite {
  std::string texture;
  glm::vec4 uv{0, 0, 1, 1};
  std::string name;

  static void Describe(TypeBuilder<Sprite>& t) {
    t.Field("texture", &Sprite::texture).Field("uv", &Sprite::uv).Field("name", &Sprite::name);
  }
};

class Graphic : public Component {
 public:
  const glm::vec4& Color() const { return _color; }
  void SetColor(const glm::vec4& c) { _color = c; }
  // The colour drawn: Color() times a tint widgets set for feedback (a pressed button).
  glm::vec4 DrawColor() const { return _color * _tint; }
  void SetTint(const glm::vec4& t) { _tint = t; }
  bool RaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool v) { _raycastTarget = v; }

  RectTransform* Rect() const;
  // The canvas this graphic draws on (nearest above), or null.
  Canvas* GetCanvas() const;
  // Drawn this frame: live, on a shown canvas.
  bool IsDrawn() const;
  // Takes a press at this screen point (pixels, y up): drawn, a raycast target, inside its
  // rectangle and inside every mask above it.
  bool HitTest(glm::vec2 screenPoint) const;

  static void Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::_color).Field("raycastTarget", &Graphic::_raycastTarget);
  }

 protected:
  glm::vec4 _color{1, 1, 1, 1};
  glm::vec4 _tint{1, 1, 1, 1};  // not data: feedback only
  bool _raycastTarget = true;
};

class Image : public Graphic {
 public:
  const std::shared_ptr<engine::Sprite>& Sprite() const { return _sprite; }
  void SetSprite(std::shared_ptr<engine::Sprite> s) { _sprite = std::move(s); }

  static void Describe(TypeBuilder<Image>& t) { t.Base<Graphic>().Field("sprite", &Image::_sprite); }

 private:
  std::shared_ptr<engine::Sprite> _sprite;
};

enum class TextAnchor : std::int32_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class TextLabel : public Graphic {
 public:
  TextLabel() { _raycastTarget = false; }

  const std::string& Text() const { return _text; }
  void SetText(std::string t) { _text = std::move(t); }
  std::int32_t FontSize() const { return _fontSize; }
  void SetFontSize(std::int32_t s) { _fontSize = s > 0 ? s : 1; }
  TextAnchor Alignment() const { return _alignment; }
  void SetAlignment(TextAnchor a) { _alignment = a; }
  bool Wrap() const { return _wrap; }
  void SetWrap(bool w) { _wrap = w; }

  // Size the text needs in canvas units when wrapped at `width` (no wrapping when <= 0).
  glm::vec2 PreferredSize(float width) const;

  // The renderer installs its font metrics here; without one (headless) an estimate is used.
  using Measure = std::function<glm::vec2(const std::string& text, float fontSize, float wrapWidth)>;
  static void SetMeasure(Measure m);

  static void Describe(TypeBuilder<TextLabel>& t) {
    t.Base<Graphic>()
        .Field("text", &TextLabel::_text)
        .Field("fontSize", &TextLabel::_fontSize)
        .Field("alignment", &TextLabel::_alignment)
        .Field("wrap", &TextLabel::_wrap);
  }

 private:
  std::string _text;
  std::int32_t _fontSize = 28;
  TextAnchor _alignment = TextAnchor::MiddleCenter;
  bool _wrap = true;
};

// Clips drawing and pointer presses of everything below it to its own rectangle
// (the viewport of a scroll view).
class RectMask : public Component {
 public:
  static void Describe(TypeBuilder<RectMask>&) {}
};

}  // namespace engine
