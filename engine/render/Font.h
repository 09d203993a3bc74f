#pragma once
// A TrueType font (stb_truetype) with line layout: measuring, word wrapping and alignment
// inside a rectangle. Glyphs are baked per pixel size into single-channel atlases, so text
// is drawn pixel for pixel with no scaling or mipmaps (cheap under a software renderer and
// crisp). Measuring and layout work without GL; the renderer uploads the atlases.

#include <cstdint>
#include <map>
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

struct FontAtlas {
  int pixelSize = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // one byte of coverage per pixel, rows top to bottom
};

class Font {
 public:
  static constexpr int kMinPixelSize = 6;
  static constexpr int kMaxPixelSize = 128;  // larger text scales this atlas up

  ~Font();
  // Loads a font file; null with `error` set when the file is missing or not a font.
  static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
  // The shipped DejaVu Sans: <assets>/fonts, then the system's fonts-dejavu-core folder.
  static std::unique_ptr<Font> LoadDefault(const std::string& assetsDir, std::string& error);

  // Width and height of `text` at `pixelSize`, wrapped at wrapWidth (no wrapping when <= 0).
  glm::vec2 Measure(const std::string& text, float pixelSize, float wrapWidth) const;
  // Glyph quads of `text` laid out inside `rect` (pixels, y up); returns the atlas they use.
  const FontAtlas& Layout(const std::string& text, float pixelSize, const UiRect& rect, TextAnchor align, bool wrap,
                          std::vector<GlyphQuad>& out) const;
  float LineHeight(float pixelSize) const { return _lineHeight * pixelSize; }
  // The atlas of one pixel size, baked on first use.
  const FontAtlas& AtlasFor(int pixelSize) const;

 private:
  Font() = default;
  struct Line {
    std::vector<char32_t> text;
    float width;
  };
  // Fills the first lines of `lines` (kept from call to call, so that their text keeps its
  // room) and returns how many it used.
  std::size_t BreakLines(const std::u32string& text, float pixelSize, float wrapWidth, std::vector<Line>& lines) const;
  float Advance(char32_t c, float pixelSize) const;  // pixels

  struct Impl;
  std::unique_ptr<Impl> _impl;
  float _ascent = 0, _lineHeight = 0;  // per pixel of size
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& s);
// The same into `out`, whose room is reused.
void DecodeUtf8(const std::string& s, std::u32string& out);

}  // namespace engine
