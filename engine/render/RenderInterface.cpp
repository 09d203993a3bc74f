// The renderer's interface half: images and labels of the canvases, batched by texture and
// clip, drawn over the scene.

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/RenderGl.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

// Sprite paths come from asset data: keep them inside the assets folder.
bool SafeRelativePath(const std::string& p) {
  // An absolute path or any backslash is turned down at once. The rest is judged part by part, so
  // "ui/../x" fails on its middle part while "a..b/c" passes, because only a whole part equal to
  // ".." counts.
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  // With a trailing slash, as in "ui/", start ends up equal to the size. substr still accepts that
  // and yields an empty last part.
  while (start <= p.size()) {
    const std::size_t end = p.find('/', start);
    const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace

const RenderSystem::Gl::CachedText* RenderSystem::Gl::Text(const FontAtlas& atlas, const std::vector<GlyphQuad>& quads,
                                                           glm::ivec2 origin, glm::ivec2 size) {
  // The key is the raw bytes of the pixel size and of each quad relative to `origin`, so the same
  // label elsewhere on screen finds the same picture. Colour is left out because Quad applies it
  // when drawing.
  textKey.assign(reinterpret_cast<const char*>(&atlas.pixelSize), sizeof atlas.pixelSize);
  for (const GlyphQuad& q : quads) {
    const GlyphQuad rel{q.min - glm::vec2(origin), q.max - glm::vec2(origin), q.uvMin, q.uvMax};
    textKey.append(reinterpret_cast<const char*>(&rel), sizeof rel);
  }
  auto it = texts.find(textKey);
  // The pointer outlives later insertions, since unordered_map never moves its elements. It dies
  // when BuildInterface clears `texts`.
  if (it != texts.end()) return &it->second;
  // Such a label would not fit even an empty cache, so textCacheFull stays unset and the other
  // labels keep their places.
  if (size.x > kTextCacheWidth || size.y > kTextCacheHeight) return nullptr;
  // Labels fill rows from left to right. At x = 900 a label 200 wide would reach 1100, past 1024,
  // so it opens a new row below the tallest label of this one. The old shelfHeight must be read
  // before it is zeroed.
  if (shelf.x + size.x > kTextCacheWidth) shelf = {0, shelf.y + shelfHeight}, shelfHeight = 0;
  if (shelf.y + size.y > kTextCacheHeight) {
    textCacheFull = true;  // emptied at the next frame, once this frame's labels are drawn
    return nullptr;
  }
  if (!textCache) {
    // MakeTexture leaves the new texture bound, which the two filter calls rely on. Labels are
    // packed without gaps, and nearest sampling keeps neighbours from bleeding in.
    textCache = MakeTexture(kTextCacheWidth, kTextCacheHeight, GL_R8, GL_RED, nullptr, false);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  // Overlapping glyphs combine as blending them one after the other would.
  textPixels.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
  for (const GlyphQuad& q : quads) {
    // Screen y runs up but picture rows run down from the top: with origin.y = 240 and a glyph top
    // at 236, the glyph starts at row 4.
    const int x0 = static_cast<int>(q.min.x) - origin.x, y0 = origin.y - static_cast<int>(q.max.y);
    const int w = static_cast<int>(q.max.x - q.min.x), h = static_cast<int>(q.max.y - q.min.y);
    // Rounded, because the product may come out as 36.99999 and truncation would then read the
    // neighbouring texel.
    const int u0 = static_cast<int>(std::lround(q.uvMin.x * static_cast<float>(atlas.width)));
    const int v0 = static_cast<int>(std::lround(q.uvMin.y * static_cast<float>(atlas.height)));
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const unsigned src = atlas.pixels[static_cast<std::size_t>(v0 + j) * static_cast<std::size_t>(atlas.width) +
                                          static_cast<std::size_t>(u0 + i)];
        std::uint8_t& dst =
            textPixels[static_cast<std::size_t>(y0 + j) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x0 + i)];
        // Cannot overflow: dst = 255 gives 255 for every src. Two half-covered texels of 128 give
        // 128 + 64 = 192.
        dst = static_cast<std::uint8_t>(src + (dst * (255 - src) + 127) / 255);
      }
  }
  glBindTexture(GL_TEXTURE_2D, textCache);
  // Rows are packed one byte per texel. Under GL's default alignment of 4, a label 13 wide would
  // be read as rows of 16 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, shelf.x, shelf.y, size.x, size.y, GL_RED, GL_UNSIGNED_BYTE, textPixels.data());
  const CachedText& c = texts[textKey] = {shelf, size};
  shelf.x += size.x;
  shelfHeight = std::max(shelfHeight, size.y);
  return &c;
}

GLuint RenderSystem::Gl::FontTexture(const FontAtlas& a) {
  auto it = fontTextures.find(a.pixelSize);
  if (it != fontTextures.end()) return it->second;
  const GLuint t = MakeTexture(a.width, a.height, GL_R8, GL_RED, a.pixels.data(), false);
  // Glyphs sit on whole pixels at their baked size: nearest sampling is exact, and cheaper.
  if (a.pixelSize < Font::kMaxPixelSize) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return fontTextures[a.pixelSize] = t;
}

// Failures are stored as 0 too, so a bad path is logged once instead of every frame, and
// BuildInterface shows the plain white texture in its place.
GLuint RenderSystem::Gl::Sprite(const std::string& assetsDir, const std::string& path) {
  auto it = sprites.find(path);
  if (it != sprites.end()) return it->second;
  GLuint tex = 0;
  if (!SafeRelativePath(path)) {
    Log::Error("sprite texture '{}' is not a path inside the assets folder", path);
  } else {
    int w = 0, h = 0, n = 0;
    const std::string full = assetsDir + "/" + path;
    unsigned char* data = stbi_load(full.c_str(), &w, &h, &n, 4);
    if (!data) {
      Log::Error("cannot load sprite texture {}: {}", full, stbi_failure_reason());
    } else if (w > kMaxTextureSize || h > kMaxTextureSize) {
      // Not every phone takes a larger texture: shrink it to the largest size all of them do.
      const double scale = static_cast<double>(kMaxTextureSize) / std::max(w, h);
      // A very thin image could shrink to no width or height at all: a side of 1 at scale 0.5
      // truncates to 0, hence the minimum of 1.
      const int sw = std::max(1, static_cast<int>(w * scale)), sh = std::max(1, static_cast<int>(h * scale));
      std::vector<unsigned char> small(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4);
      stbir_resize_uint8(data, w, h, 0, small.data(), sw, sh, 0, 4);
      stbi_image_free(data);
      Log::Warning("sprite texture {} is {}x{}, larger than {} on a side: drawn from a {}x{} copy", full, w, h, kMaxTextureSize, sw,
                   sh);
      tex = MakeTexture(sw, sh, GL_RGBA8, GL_RGBA, small.data(), true);
    } else {
      tex = MakeTexture(w, h, GL_RGBA8, GL_RGBA, data, true);
      stbi_image_free(data);
    }
  }
  sprites[path] = tex;
  return tex;
}

void RenderSystem::Gl::Quad(GLuint tex, const UiRect& clip, glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 c,
                            bool coverage) {
  // Only the last batch may be extended, which keeps the painting order: textures A, B, A make
  // three batches. Coverage needs no comparison because each texture is passed with the same flag
  // throughout.
  if (uiBatches.empty() || uiBatches.back().tex != tex || uiBatches.back().clip.min != clip.min ||
      uiBatches.back().clip.size != clip.size)
    uiBatches.push_back({tex, clip, uiVertices.size(), 0, coverage});
  // uv v runs down the image while y runs up the screen
  const UiVertex v00{{a.x, a.y}, {uva.x, uvb.y}, c}, v10{{b.x, a.y}, {uvb.x, uvb.y}, c};
  const UiVertex v11{{b.x, b.y}, {uvb.x, uva.y}, c}, v01{{a.x, b.y}, {uva.x, uva.y}, c};
  // Six unindexed vertices per quad, as glDrawArrays expects. The winding does not matter, since
  // SubmitInterface turns culling off.
  for (const UiVertex& v : {v00, v10, v11, v00, v11, v01}) uiVertices.push_back(v);
  uiBatches.back().count += 6;
}

void RenderSystem::BuildInterface(World& world, UiSystem& ui) {
  Gl& g = *_gl;
  ui.UpdateLayout(world);
  const auto items = ui.DrawList(world);
  g.uiBatches.clear();
  g.uiVertices.clear();
  // Must happen before the first label of the frame is added: reusing regions later would
  // overwrite pictures that quads already queued still point to.
  if (g.textCacheFull) {
    g.texts.clear();
    g.shelf = {0, 0};
    g.shelfHeight = 0;
    g.textCacheFull = false;
  }
  for (const UiDrawItem& it : items) {
    if (it.clip.size.x <= 0 || it.clip.size.y <= 0) continue;
    // A rect without width of its own is let through. Whatever sticks out of the clip is cut by
    // the scissor in SubmitInterface.
    if (it.rect.Intersect(it.clip).size.x <= 0 && it.rect.size.x > 0) continue;
    if (auto* img = dynamic_cast<Image*>(it.graphic)) {
      // White multiplied by the vertex colour gives a solid rectangle, for images without a sprite
      // or with one that failed to load.
      GLuint tex = g.white;
      glm::vec4 uv{0, 0, 1, 1};
      if (const auto& s = img->Sprite(); s && !s->texture.empty()) {
        if (GLuint t = g.Sprite(_assetsDir, s->texture)) {
          tex = t;
          uv = s->uv;
        }
      }
      g.Quad(tex, it.clip, it.rect.min, it.rect.Max(), {uv.x, uv.y}, {uv.z, uv.w}, img->DrawColor());
    } else if (auto* text = dynamic_cast<TextLabel*>(it.graphic); text && _font && !text->Text().empty()) {
      AddLabel(*text, it);
    }
  }
  _stats.uiQuads = g.uiVertices.size() / 6;
}

void RenderSystem::AddLabel(const TextLabel& text, const UiDrawItem& it) {
  Gl& g = *_gl;
  g.glyphs.clear();
  const FontAtlas& atlas = _font->Layout(text.Text(), static_cast<float>(text.FontSize()) * it.scale, it.rect, text.Alignment(),
                                         text.Wrap(), g.glyphs);
  if (g.glyphs.empty()) return;
  // Glyphs at their baked size sit on whole pixels, so the cached picture is exact.
  glm::vec2 lo = g.glyphs[0].min, hi = g.glyphs[0].max;
  bool whole = true;
  for (const GlyphQuad& q : g.glyphs) {
    lo = glm::min(lo, q.min);
    hi = glm::max(hi, q.max);
    for (float v : {q.min.x, q.min.y, q.max.x, q.max.y}) whole = whole && v == std::floor(v);
    // One atlas texel must also cover exactly one pixel, because Text copies texels without
    // scaling and takes its counts from the screen size.
    whole = whole && std::abs((q.uvMax.x - q.uvMin.x) * static_cast<float>(atlas.width) - (q.max.x - q.min.x)) < 1e-3f &&
            std::abs((q.uvMax.y - q.uvMin.y) * static_cast<float>(atlas.height) - (q.max.y - q.min.y)) < 1e-3f;
  }
  const glm::ivec2 origin(lo.x, hi.y), size(hi - lo);
  if (const Gl::CachedText* c = whole ? g.Text(atlas, g.glyphs, origin, size) : nullptr) {
    const glm::vec2 cache(kTextCacheWidth, kTextCacheHeight);
    // A picture at (256, 512) of size (128, 16) gets uv (0.25, 0.5) to (0.375, 0.515625).
    g.Quad(g.textCache, it.clip, lo, hi, glm::vec2(c->at) / cache, glm::vec2(c->at + c->size) / cache, text.DrawColor(), true);
    return;
  }
  const GLuint tex = g.FontTexture(atlas);
  for (const GlyphQuad& q : g.glyphs) g.Quad(tex, it.clip, q.min, q.max, q.uvMin, q.uvMax, text.DrawColor(), true);
}

void RenderSystem::SubmitInterface(const UiSystem& ui) {
  Gl& g = *_gl;
  if (g.uiBatches.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one, so the target's opacity is kept: 0.5 over 1 stays 1,
  // where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.uiProgram);
  const glm::vec2 screen = ui.ScreenSize();
  glUniform2f(g.uScreen, screen.x, screen.y);
  glUniform1i(g.uTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.uiVao);
  UploadStream(GL_ARRAY_BUFFER, g.uiVbo, g.uiCapacity, g.uiVertices.data(), g.uiVertices.size() * sizeof(UiVertex));
  glEnable(GL_SCISSOR_TEST);
  // Matches neither 0 nor 1, so the first batch sets the uniform whatever an earlier frame left in
  // it.
  int coverage = -1;  // as last set
  for (const UiBatch& b : g.uiBatches) {
    if (coverage != static_cast<int>(b.coverage)) glUniform1i(g.uCoverage, coverage = static_cast<int>(b.coverage));
    glScissor(static_cast<GLint>(b.clip.min.x), static_cast<GLint>(b.clip.min.y), static_cast<GLsizei>(b.clip.size.x + 0.5f),
              static_cast<GLsizei>(b.clip.size.y + 0.5f));
    glBindTexture(GL_TEXTURE_2D, b.tex);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    ++_stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace engine
