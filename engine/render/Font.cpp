/*
 * Turns a TrueType file into line measurements and textured glyph quads. Load parses the file once
 * and stores advances for a size of one pixel, which are then scaled to whatever size is asked
 * for. Measure and Layout both decode the text and break it with BreakLines; Layout also bakes or
 * finds the atlas for its size and places the quads. The atlas cache and the scratch buffers
 * change inside const methods, so calls on one font must not overlap between threads.
 */
#include "engine/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/render/GlLimits.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The baked ranges, one after the other in the glyph tables: Latin-1 (ASCII and the accented
// letters of the western European languages) and the Cyrillic block the Russian texts use.
static constexpr int kFirst = 32, kLatinCount = 224;
static constexpr int kCyrillicFirst = 0x400, kCyrillicCount = 0x60;
// 224 + 96 = 320 entries; the advances and the packed glyphs share this numbering.
static constexpr int kCount = kLatinCount + kCyrillicCount;

namespace {
// Gives a valid table index for whatever comes in. U+0416 becomes 224 + 0x16 = 246; CodepointOf
// turns it back.
int GlyphIndex(char32_t c) {
  const auto in = [c](int first, int count) {
    return c >= static_cast<char32_t>(first) && c < static_cast<char32_t>(first + count);
  };
  if (in(kFirst, kLatinCount)) return static_cast<int>(c) - kFirst;
  if (in(kCyrillicFirst, kCyrillicCount)) return kLatinCount + static_cast<int>(c) - kCyrillicFirst;
  return '?' - kFirst;  // outside the baked ranges
}

// The code point of a glyph table index.
int CodepointOf(int index) { return index < kLatinCount ? kFirst + index : kCyrillicFirst + index - kLatinCount; }
}  // namespace

struct Font::Impl {
  // The font info keeps a pointer into these bytes, so they must stay unchanged for as long as the
  // font lives.
  std::vector<unsigned char> file;
  stbtt_fontinfo info;
  float unitScale = 0;       // font units per pixel of size
  float advances[kCount]{};  // per pixel of size
  struct Baked {
    FontAtlas atlas;
    std::vector<stbtt_packedchar> chars;
  };
  // A map keeps its entries in place as others are added, so atlas references handed out earlier
  // stay valid when a new size is baked.
  mutable std::map<int, Baked> baked;
  const Baked& Bake(int size) const;
  // Scratch of Measure and Layout, kept so that laying out text every frame allocates nothing.
  mutable std::u32string decoded;
  mutable std::vector<Line> lines;
};

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Font::~Font() = default;

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  DecodeUtf8(s, out);
  return out;
}

void DecodeUtf8(const std::string& s, std::u32string& out) {
  out.clear();
  // Each byte yields at most one code point, so the text never outgrows this.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits tell how many bytes follow; a stray continuation byte or 0xF8 and
    // above gives -1.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. For D0 96, 0x10
    // shifted by six and joined with 0x16 gives U+0416.
    char32_t cp = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      // Skips only the lead byte, so a good character after a broken sequence survives: C3
      // followed by "A" gives U+FFFD and then "A".
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
}

std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open font file " + path;
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->_impl = std::make_unique<Impl>();
  f->_impl->file.assign(std::istreambuf_iterator<char>(in), {});
  // stb_truetype trusts its input: only shipped fonts come here, and anything that does not
  // even start like a font is turned away before it is parsed.
  Impl& im = *f->_impl;
  const int offset = im.file.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(im.file.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&im.info, im.file.data(), offset)) {
    error = path + " is not a TrueType font";
    return nullptr;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&im.info, &ascent, &descent, &gap);
  // Multiplying font units by this gives pixels at size 1. If ascent minus descent is 2000 units,
  // an advance of 1000 becomes 0.5, or 10 pixels at size 20.
  im.unitScale = stbtt_ScaleForPixelHeight(&im.info, 1.0f);
  f->_ascent = static_cast<float>(ascent) * im.unitScale;
  f->_lineHeight = static_cast<float>(ascent - descent + gap) * im.unitScale;
  for (int i = 0; i < kCount; ++i) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&im.info, CodepointOf(i), &adv, &lsb);
    im.advances[i] = static_cast<float>(adv) * im.unitScale;
  }
  return f;
}

const Font::Impl::Baked& Font::Impl::Bake(int size) const {
  auto it = baked.find(size);
  if (it != baked.end()) return it->second;
  Baked b;
  b.atlas.pixelSize = size;
  b.chars.resize(kCount);
  // The smallest power-of-two atlas the glyphs fit in.
  for (int w = 128, h = 128; w <= kMaxTextureSize; (w <= h ? w : h) *= 2) {
    // The sides double in turn: 128x128, 256x128, 256x256 and so on up to 2048x2048. The height
    // never passes the width, so the loop need only test the width.
    b.atlas.width = w;
    b.atlas.height = h;
    b.atlas.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows; the 1 leaves an empty pixel between glyphs.
    if (!stbtt_PackBegin(&pc, b.atlas.pixels.data(), w, h, 0, 1, nullptr)) break;
    stbtt_pack_range ranges[2] = {};
    ranges[0].font_size = ranges[1].font_size = static_cast<float>(size);
    ranges[0].first_unicode_codepoint_in_range = kFirst;
    ranges[0].num_chars = kLatinCount;
    ranges[0].chardata_for_range = b.chars.data();
    ranges[1].first_unicode_codepoint_in_range = kCyrillicFirst;
    ranges[1].num_chars = kCyrillicCount;
    // Starts where the Latin glyphs end, matching GlyphIndex.
    ranges[1].chardata_for_range = b.chars.data() + kLatinCount;
    const int ok = stbtt_PackFontRanges(&pc, file.data(), 0, ranges, 2);
    stbtt_PackEnd(&pc);
    if (ok) break;
  }
  return baked.emplace(size, std::move(b)).first->second;
}

const FontAtlas& Font::AtlasFor(int pixelSize) const {
  // A size out of range gets the nearest atlas allowed, so read the real size from its pixelSize.
  return _impl->Bake(std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize)).atlas;
}

std::unique_ptr<Font> Font::LoadDefault(const std::string& assetsDir, std::string& error) {
  const std::string candidates[] = {assetsDir + "/fonts/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const auto& c : candidates) {
    std::ifstream probe(c, std::ios::binary);
    if (!probe) continue;
    // The first file that opens decides: if it is not a font, this fails without trying the next.
    return Load(c, error);
  }
  error = "DejaVuSans.ttf found neither in " + assetsDir +
          "/fonts nor in /usr/share/fonts/truetype/dejavu "
          "(install the Debian package fonts-dejavu-core)";
  return nullptr;
}

float Font::Advance(char32_t c, float pixelSize) const { return _impl->advances[GlyphIndex(c)] * pixelSize; }

// Fills lines greedily, word by word. Runs of spaces shrink to one, and spaces at either end of a
// line vanish. Empty text still makes one line.
std::size_t Font::BreakLines(const std::u32string& s, float pixelSize, float wrapWidth, std::vector<Line>& lines) const {
  std::size_t used = 0;
  const auto newLine = [&]() -> Line& {
    if (used == lines.size()) lines.emplace_back();
    Line& l = lines[used++];
    l.text.clear();
    l.width = 0;
    return l;
  };
  newLine();
  const float space = Advance(U' ', pixelSize);
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'\n') {
      newLine();
      ++i;
      continue;
    }
    std::size_t j = i;
    float word = 0;
    while (j < s.size() && s[j] != U' ' && s[j] != U'\n') word += Advance(s[j++], pixelSize);
    // Fetched anew for each word, because newLine may grow the vector and move its lines.
    Line* line = &lines[used - 1];
    // With a wrap width of 100, a line of 60 and a space of 5, a word of 35 still fits and one of
    // 40 moves down. A word wider than the limit stays whole on its own line.
    if (wrapWidth > 0 && !line->text.empty() && line->width + space + word > wrapWidth) line = &newLine();
    if (!line->text.empty()) {
      line->text.push_back(U' ');
      line->width += space;
    }
    line->text.insert(line->text.end(), s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j));
    line->width += word;
    i = j;
    while (i < s.size() && s[i] == U' ') ++i;
  }
  // Entries past this count are left over from earlier texts, so callers loop to the count and not
  // to the vector's size.
  return used;
}

glm::vec2 Font::Measure(const std::string& text, float pixelSize, float wrapWidth) const {
  float w = 0;
  DecodeUtf8(text, _impl->decoded);
  const std::size_t count = BreakLines(_impl->decoded, pixelSize, wrapWidth, _impl->lines);
  for (std::size_t i = 0; i < count; ++i) w = std::max(w, _impl->lines[i].width);
  return {w, LineHeight(pixelSize) * static_cast<float>(count)};
}

const FontAtlas& Font::Layout(const std::string& text, float pixelSize, const UiRect& rect, TextAnchor align, bool wrap,
                              std::vector<GlyphQuad>& out) const {
  const int baked = std::clamp(static_cast<int>(std::lround(pixelSize)), kMinPixelSize, kMaxPixelSize);
  const Impl::Baked& b = _impl->Bake(baked);
  // Glyphs draw at their baked size; only text larger than the largest atlas is scaled.
  const float glyphScale = pixelSize > static_cast<float>(kMaxPixelSize) ? pixelSize / static_cast<float>(kMaxPixelSize) : 1.0f;
  // Size 200 bakes at 128 with a scale of 1.5625, giving 200 again; 20.4 bakes and lays out at 20.
  const float size = static_cast<float>(baked) * glyphScale;
  DecodeUtf8(text, _impl->decoded);
  const std::size_t count = BreakLines(_impl->decoded, size, wrap ? rect.size.x : 0, _impl->lines);
  const std::vector<Line>& lines = _impl->lines;
  const float lineH = LineHeight(size);
  const float total = lineH * static_cast<float>(count);
  const int a = static_cast<int>(align);
  const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  // The top edge of the text block, with y up. In a rectangle from 0 to 100, a block 40 high
  // starts at 100, 70 or 40 for upper, middle or lower.
  float top = rect.Max().y;
  if (row == 1) top = rect.min.y + (rect.size.y + total) * 0.5f;
  if (row == 2) top = rect.min.y + total;
  const float iw = 1.0f / static_cast<float>(b.atlas.width), ih = 1.0f / static_cast<float>(b.atlas.height);
  for (std::size_t li = 0; li < count; ++li) {
    const Line& l = lines[li];
    float x = rect.min.x;
    if (col == 1) x = rect.min.x + (rect.size.x - l.width) * 0.5f;
    if (col == 2) x = rect.min.x + rect.size.x - l.width;
    // Whole pixels keep unscaled glyphs sharp.
    const float baseline = std::round(top - static_cast<float>(li) * lineH - _ascent * size);
    for (char32_t c : l.text) {
      const stbtt_packedchar& g = b.chars[static_cast<std::size_t>(GlyphIndex(c))];
      if (c != U' ') {
        GlyphQuad q;
        // Only the glyph is rounded; the pen x keeps its fraction, so rounding errors do not add
        // up along the line.
        const float gx = glyphScale == 1.0f ? std::round(x + g.xoff) : x + g.xoff * glyphScale;
        // The packer's offsets run downward from the baseline, so they are subtracted: baseline 50
        // with yoff -14 and yoff2 3 spans 47 to 64.
        q.min = {gx, baseline - g.yoff2 * glyphScale};
        q.max = {gx + (g.xoff2 - g.xoff) * glyphScale, baseline - g.yoff * glyphScale};
        // The atlas has v down, so uvMin.y belongs to the quad's upper edge, max.y.
        q.uvMin = {static_cast<float>(g.x0) * iw, static_cast<float>(g.y0) * ih};
        q.uvMax = {static_cast<float>(g.x1) * iw, static_cast<float>(g.y1) * ih};
        // Appends without clearing, so the caller empties the list when it wants a fresh one.
        out.push_back(q);
      }
      x += Advance(c, size);
    }
  }
  return b.atlas;
}

}  // namespace engine
