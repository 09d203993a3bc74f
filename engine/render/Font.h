#pragma once
// A TrueType font baked into a single-channel atlas (stb_truetype), with line layout:
// measuring, word wrapping and alignment inside a rectangle. Works without GL; the renderer
// uploads the atlas.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

struct GlyphQuad {
  glm::vec2 min, max;      // screen pixels, y up
  glm::vec2 uvMin, uvMax;  // atlas, v down
};

class Font {
 public:
  static constexpr float kBakeSize = 48;  // pixel height the atlas is baked at
  static constexpr int kAtlasSize = 1024;

  ~Font();
  // Loads and bakes; null with `error` set when the file is missing or not a font.
  static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
  // The shipped DejaVu Sans: <assets>/fonts, then the system's fonts-dejavu-core folder.
  static std::unique_ptr<Font> LoadDefault(const std::string& assetsDir, std::string& error);

  // Width and height of `text` at `pixelSize`, wrapped at wrapWidth (no wrapping when <= 0).
  glm::vec2 Measure(const std::string& text, float pixelSize, float wrapWidth) const;
  // Glyph quads of `text` laid out inside `rect` (pixels, y up).
  void Layout(const std::string& text, float pixelSize, const UiRect& rect, TextAnchor align, bool wrap,
              std::vector<GlyphQuad>& out) const;
  float LineHeight(float pixelSize) const { return _lineHeight * pixelSize / kBakeSize; }

  const std::vector<std::uint8_t>& Atlas() const { return _atlas; }

 private:
  Font() = default;
  struct Line {
    std::vector<char32_t> text;
    float width;
  };
  std::vector<Line> BreakLines(const std::string& text, float scale, float wrapWidth) const;
  float Advance(char32_t c) const;
  int GlyphIndex(char32_t c) const;

  struct Impl;
  std::unique_ptr<Impl> _impl;
  std::vector<std::uint8_t> _atlas;
  float _ascent = 0, _lineHeight = 0;  // at the bake size
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);

}  // namespace engine
