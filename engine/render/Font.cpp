#include "engine/render/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/ui/RectTransform.h"

namespace engine {

// Latin-1: ASCII and the accented letters of the western European languages.
static constexpr int kFirst = 32, kCount = 224;

struct Font::Impl {
  std::vector<unsigned char> file;
  stbtt_packedchar chars[kCount];
};

Font::~Font() = default;

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : static_cast<char32_t>(c & (0x3F >> extra));
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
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
  stbtt_fontinfo info;
  const auto& bytes = f->_impl->file;
  const int offset = bytes.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, bytes.data(), offset)) {
    error = path + " is not a TrueType font";
    return nullptr;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  f->_ascent = static_cast<float>(ascent) * scale;
  f->_lineHeight = static_cast<float>(ascent - descent + gap) * scale;

  f->_atlas.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, f->_atlas.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr)) {
    error = "cannot bake " + path;
    return nullptr;
  }
  stbtt_PackSetOversampling(&pc, 1, 1);
  const int packed = stbtt_PackFontRange(&pc, f->_impl->file.data(), 0, kBakeSize, kFirst, kCount, f->_impl->chars);
  stbtt_PackEnd(&pc);
  if (!packed) {
    error = "the glyphs of " + path + " do not fit the atlas";
    return nullptr;
  }
  return f;
}

std::unique_ptr<Font> Font::LoadDefault(const std::string& assetsDir, std::string& error) {
  const std::string candidates[] = {assetsDir + "/fonts/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const auto& c : candidates) {
    std::ifstream probe(c, std::ios::binary);
    if (!probe) continue;
    return Load(c, error);
  }
  error = "DejaVuSans.ttf found neither in " + assetsDir + "/fonts nor in /usr/share/fonts/truetype/dejavu "
          "(install the Debian package fonts-dejavu-core)";
  return nullptr;
}

int Font::GlyphIndex(char32_t c) const {
  if (c >= static_cast<char32_t>(kFirst) && c < static_cast<char32_t>(kFirst + kCount)) return static_cast<int>(c) - kFirst;
  return '?' - kFirst;  // outside the baked range
}

float Font::Advance(char32_t c) const { return _impl->chars[GlyphIndex(c)].xadvance; }

std::vector<Font::Line> Font::BreakLines(const std::string& text, float scale, float wrapWidth) const {
  std::vector<Line> lines(1, Line{{}, 0});
  const std::u32string s = DecodeUtf8(text);
  const float space = Advance(U' ') * scale;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == U'\n') {
      lines.push_back({{}, 0});
      ++i;
      continue;
    }
    std::size_t j = i;
    float word = 0;
    while (j < s.size() && s[j] != U' ' && s[j] != U'\n') word += Advance(s[j++]) * scale;
    Line* line = &lines.back();
    if (wrapWidth > 0 && !line->text.empty() && line->width + space + word > wrapWidth) {
      lines.push_back({{}, 0});
      line = &lines.back();
    }
    if (!line->text.empty()) {
      line->text.push_back(U' ');
      line->width += space;
    }
    line->text.insert(line->text.end(), s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j));
    line->width += word;
    i = j;
    while (i < s.size() && s[i] == U' ') ++i;
  }
  return lines;
}

glm::vec2 Font::Measure(const std::string& text, float pixelSize, float wrapWidth) const {
  const float scale = pixelSize / kBakeSize;
  float w = 0;
  const auto lines = BreakLines(text, scale, wrapWidth);
  for (const auto& l : lines) w = std::max(w, l.width);
  return {w, LineHeight(pixelSize) * static_cast<float>(lines.size())};
}

void Font::Layout(const std::string& text, float pixelSize, const UiRect& rect, TextAnchor align, bool wrap,
                  std::vector<GlyphQuad>& out) const {
  const float scale = pixelSize / kBakeSize;
  const auto lines = BreakLines(text, scale, wrap ? rect.size.x : 0);
  const float lineH = LineHeight(pixelSize);
  const float total = lineH * static_cast<float>(lines.size());
  const int a = static_cast<int>(align);
  const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float top = rect.Max().y;
  if (row == 1) top = rect.min.y + (rect.size.y + total) * 0.5f;
  if (row == 2) top = rect.min.y + total;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float x = rect.min.x;
    if (col == 1) x = rect.min.x + (rect.size.x - l.width) * 0.5f;
    if (col == 2) x = rect.min.x + rect.size.x - l.width;
    const float baseline = top - static_cast<float>(li) * lineH - _ascent * scale;
    for (char32_t c : l.text) {
      const stbtt_packedchar& g = _impl->chars[GlyphIndex(c)];
      if (c != U' ') {
        GlyphQuad q;
        q.min = {x + g.xoff * scale, baseline - g.yoff2 * scale};
        q.max = {x + g.xoff2 * scale, baseline - g.yoff * scale};
        q.uvMin = {static_cast<float>(g.x0) / kAtlasSize, static_cast<float>(g.y0) / kAtlasSize};
        q.uvMax = {static_cast<float>(g.x1) / kAtlasSize, static_cast<float>(g.y1) / kAtlasSize};
        out.push_back(q);
      }
      x += g.xadvance * scale;
    }
  }
}

}  // namespace engine
