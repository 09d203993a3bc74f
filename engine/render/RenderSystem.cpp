#include "engine/render/RenderSystem.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/GlApi.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// GLSL ES 3.00 bodies; the backend puts its #version line and precisions in front.
// Lighting is per vertex (Gouraud): the shapes are flat-coloured, so it reads the same as
// per-pixel lighting, and a software rasterizer then only interpolates a colour per pixel.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec3 iN0;
layout(location = 7) in vec3 iN1;
layout(location = 8) in vec3 iN2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iUnlit;
uniform mat4 uViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
  vec4 world = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  gl_Position = uViewProj * world;
  vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
  float diffuse = max(dot(n, uToLight), 0.0);
  // Sky above, a darker ground below: shapes read well without shadows.
  vec3 ambient = uAmbient * mix(0.7, 1.15, 0.5 + 0.5 * n.y);
  vec3 lit = iColor.rgb * (ambient + uLightColor * diffuse);
  vColor = vec4(mix(lit, iColor.rgb, iUnlit), iColor.a);
}
)";

// Small meshes arrive transformed and lit on the CPU, merged into one vertex stream.
const char* kBatchVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  gl_Position = uViewProj * vec4(aPos, 1.0);
  vColor = aColor;
}
)";

const char* kColorFs = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out highp vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

// Texture coordinates in highp: mediump (16-bit on many phone GPUs) cannot address texel
// centres of a 2048-wide atlas, and nearest sampling would then pick neighbouring texels.
const char* kUiFs = R"(
in highp vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  // Font atlases are swizzled to (1, 1, 1, coverage): text and images share this shader.
  fragColor = vColor * texture(uTex, vUv);
}
)";

// The font behind TextLabel's measure, so that only its renderer removes it.
const Font* gMeasureFont = nullptr;

struct Instance {
  glm::mat4 model;
  glm::vec3 n0, n1, n2;
  glm::vec4 color;
  float unlit;
};

struct BatchVertex {
  glm::vec3 pos;
  glm::u8vec4 color;
};

// Meshes up to this size are merged on the CPU into one draw; larger ones are instanced.
constexpr std::size_t kBatchVertexLimit = 256;
constexpr std::uint32_t kUnused = ~0u;

// One object to draw this frame.
struct DrawItem {
  std::int32_t queue;
  float depth;  // squared distance from the eye
  const Mesh* mesh;
  glm::mat4 model;
  glm::mat3 normalMatrix;
  glm::vec4 color;
  bool unlit;
};

glm::u8vec4 ToBytes(glm::vec4 c) {
  const glm::vec4 b = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return glm::u8vec4(b);
}

// Labels drawn once into a shared texture and then shown as one quad each: a software
// renderer pays per triangle, and a label is two triangles instead of two per glyph.
constexpr int kTextCacheWidth = 1024, kTextCacheHeight = 1024;

struct UiVertex {
  glm::vec2 pos, uv;
  glm::vec4 color;
};

GLuint Compile(GLenum kind, const char* body, const GlBackend& backend) {
  const std::string src = std::string(backend.shaderPreamble) + body;
  GLuint s = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, const GlBackend& backend) {
  GLuint p = glCreateProgram();
  GLuint v = Compile(GL_VERTEX_SHADER, vs, backend), f = Compile(GL_FRAGMENT_SHADER, fs, backend);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("shaders do not link: ") + log);
  }
  return p;
}

GLuint MakeTexture(int w, int h, GLenum internal, GLenum format, const void* data, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, GL_UNSIGNED_BYTE, data);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

// Indices as 16-bit values when every vertex is within their reach (the cheaper format on
// phones' GPUs), otherwise as 32-bit ones. Returns GL's type; `shorts` holds the converted
// copy, which stays valid until the next call.
GLenum PackIndices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount, std::vector<std::uint16_t>& shorts,
                   const void*& data, std::size_t& bytes) {
  if (vertexCount > kMaxShortIndexVertices) {
    data = indices.data();
    bytes = indices.size() * sizeof(std::uint32_t);
    return GL_UNSIGNED_INT;
  }
  shorts.resize(indices.size());
  std::transform(indices.begin(), indices.end(), shorts.begin(), [](std::uint32_t i) { return static_cast<std::uint16_t>(i); });
  data = shorts.data();
  bytes = shorts.size() * sizeof(std::uint16_t);
  return GL_UNSIGNED_SHORT;
}

std::size_t IndexSize(GLenum type) { return type == GL_UNSIGNED_SHORT ? sizeof(std::uint16_t) : sizeof(std::uint32_t); }

void CollectRenderers(GameObject& g, std::vector<MeshRenderer*>& out) {
  if (!g.ActiveSelf()) return;
  for (MeshRenderer* r : g.GetComponents<MeshRenderer>())
    if (r->IsActiveAndEnabled()) out.push_back(r);
  for (Transform* c : g.transform().Children()) CollectRenderers(c->gameObject(), out);
}

// Sprite paths come from asset data: keep them inside the assets folder.
bool SafeRelativePath(const std::string& p) {
  if (p.empty() || p[0] == '/' || p.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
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

struct RenderSystem::Gl {
  const GlBackend* backend = nullptr;
  GLuint meshProgram = 0, batchProgram = 0, uiProgram = 0;
  GLint uViewProj = -1, uToLight = -1, uLightColor = -1, uAmbient = -1, uBatchViewProj = -1, uScreen = -1, uTex = -1;
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    std::uint64_t version = 0;
    std::weak_ptr<Mesh> mesh;
  };
  std::unordered_map<const Mesh*, GpuMesh> meshes;
  GLuint instanceVbo = 0;
  std::size_t instanceCapacity = 0;
  GLuint batchVao = 0, batchVbo = 0, batchIbo = 0;
  std::size_t batchVertexCapacity = 0, batchIndexCapacity = 0;
  GLenum batchIndexType = GL_UNSIGNED_SHORT;
  std::vector<std::uint16_t> shortIndices;  // the 16-bit copy of what is uploaded
  std::vector<DrawItem> items;
  std::vector<BatchVertex> batchVertices;
  std::vector<std::uint32_t> batchIndices;
  std::vector<glm::vec3> worldPos;    // of one mesh being merged
  std::vector<std::uint32_t> remap;  // its vertex indices in the merged stream
  GLuint uiVao = 0, uiVbo = 0;
  std::size_t uiCapacity = 0;
  GLuint white = 0;
  std::unordered_map<int, GLuint> fontTextures;  // by pixel size
  std::unordered_map<std::string, GLuint> sprites;  // 0: could not load
  std::vector<Instance> instances;
  std::vector<UiVertex> uiVertices;
  std::vector<GlyphQuad> glyphs;
  struct CachedText {
    glm::ivec2 at, size;  // in the text cache texture
  };
  GLuint textCache = 0;
  std::unordered_map<std::string, CachedText> texts;  // by glyph layout
  glm::ivec2 shelf{0, 0};  // where the next label goes
  int shelfHeight = 0;
  bool textCacheFull = false;
  std::string textKey;
  std::vector<std::uint8_t> textPixels;

  // The region of the text cache that holds these glyphs (laid out at whole pixels from
  // `origin`, the top left of their bounds), drawn there first if new; null when it cannot
  // (no room left this frame: the caller draws the glyphs themselves).
  const CachedText* Text(const FontAtlas& atlas, const std::vector<GlyphQuad>& quads, glm::ivec2 origin, glm::ivec2 size) {
    textKey.assign(reinterpret_cast<const char*>(&atlas.pixelSize), sizeof atlas.pixelSize);
    for (const GlyphQuad& q : quads) {
      const GlyphQuad rel{q.min - glm::vec2(origin), q.max - glm::vec2(origin), q.uvMin, q.uvMax};
      textKey.append(reinterpret_cast<const char*>(&rel), sizeof rel);
    }
    auto it = texts.find(textKey);
    if (it != texts.end()) return &it->second;
    if (size.x > kTextCacheWidth || size.y > kTextCacheHeight) return nullptr;
    if (shelf.x + size.x > kTextCacheWidth) shelf = {0, shelf.y + shelfHeight}, shelfHeight = 0;
    if (shelf.y + size.y > kTextCacheHeight) {
      textCacheFull = true;  // emptied at the next frame, once this frame's labels are drawn
      return nullptr;
    }
    if (!textCache) {
      textCache = MakeTexture(kTextCacheWidth, kTextCacheHeight, GL_R8, GL_RED, nullptr, false);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      SwizzleCoverage();
    }
    // Overlapping glyphs combine as blending them one after the other would.
    textPixels.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
    for (const GlyphQuad& q : quads) {
      const int x0 = static_cast<int>(q.min.x) - origin.x, y0 = origin.y - static_cast<int>(q.max.y);
      const int w = static_cast<int>(q.max.x - q.min.x), h = static_cast<int>(q.max.y - q.min.y);
      const int u0 = static_cast<int>(std::lround(q.uvMin.x * static_cast<float>(atlas.width)));
      const int v0 = static_cast<int>(std::lround(q.uvMin.y * static_cast<float>(atlas.height)));
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const unsigned src = atlas.pixels[static_cast<std::size_t>(v0 + j) * static_cast<std::size_t>(atlas.width) + static_cast<std::size_t>(u0 + i)];
          std::uint8_t& dst = textPixels[static_cast<std::size_t>(y0 + j) * static_cast<std::size_t>(size.x) + static_cast<std::size_t>(x0 + i)];
          dst = static_cast<std::uint8_t>(src + (dst * (255 - src) + 127) / 255);
        }
    }
    glBindTexture(GL_TEXTURE_2D, textCache);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, shelf.x, shelf.y, size.x, size.y, GL_RED, GL_UNSIGNED_BYTE, textPixels.data());
    const CachedText& c = texts[textKey] = {shelf, size};
    shelf.x += size.x;
    shelfHeight = std::max(shelfHeight, size.y);
    return &c;
  }

  // Coverage textures read as white with the coverage as alpha: text and images share a shader.
  static void SwizzleCoverage() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }

  GpuMesh& Upload(const std::shared_ptr<Mesh>& m) {
    // Forget meshes that were freed (their address may be reused).
    GpuMesh& g = meshes[m.get()];
    if (g.vao && g.mesh.lock() == m && g.version == m->Version()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(sizeof(glm::vec3)));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      for (GLuint loc = 2; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
      }
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const void* data = nullptr;
    std::size_t bytes = 0;
    g.indexType = PackIndices(m->indices, m->vertices.size(), shortIndices, data, bytes);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    g.count = static_cast<GLsizei>(m->indices.size());
    g.version = m->Version();
    g.mesh = m;
    return g;
  }

  void PointInstances(std::size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const std::size_t base = first * sizeof(Instance);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (GLuint i = 0; i < 4; ++i)
      glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, model) + i * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n0)));
    glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n1)));
    glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n2)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, unlit)));
  }

  GLuint FontTexture(const FontAtlas& a) {
    auto it = fontTextures.find(a.pixelSize);
    if (it != fontTextures.end()) return it->second;
    const GLuint t = MakeTexture(a.width, a.height, GL_R8, GL_RED, a.pixels.data(), false);
    SwizzleCoverage();
    // Glyphs sit on whole pixels at their baked size: nearest sampling is exact, and cheaper.
    if (a.pixelSize < Font::kMaxPixelSize) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return fontTextures[a.pixelSize] = t;
  }

  GLuint Sprite(const std::string& assetsDir, const std::string& path) {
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
        const int sw = std::max(1, static_cast<int>(w * scale)), sh = std::max(1, static_cast<int>(h * scale));
        std::vector<unsigned char> small(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4);
        stbir_resize_uint8(data, w, h, 0, small.data(), sw, sh, 0, 4);
        stbi_image_free(data);
        Log::Warning("sprite texture {} is {}x{}, larger than {} on a side: drawn from a {}x{} copy", full, w, h, kMaxTextureSize, sw, sh);
        tex = MakeTexture(sw, sh, GL_RGBA8, GL_RGBA, small.data(), true);
      } else {
        tex = MakeTexture(w, h, GL_RGBA8, GL_RGBA, data, true);
        stbi_image_free(data);
      }
    }
    sprites[path] = tex;
    return tex;
  }
};

RenderSystem::RenderSystem(std::string assetsDir) : _gl(std::make_unique<Gl>()), _assetsDir(std::move(assetsDir)) {
  Gl& g = *_gl;
  g.backend = &CurrentGlBackend();
  g.meshProgram = Link(kMeshVs, kColorFs, *g.backend);
  g.uViewProj = glGetUniformLocation(g.meshProgram, "uViewProj");
  g.uToLight = glGetUniformLocation(g.meshProgram, "uToLight");
  g.uLightColor = glGetUniformLocation(g.meshProgram, "uLightColor");
  g.uAmbient = glGetUniformLocation(g.meshProgram, "uAmbient");
  g.uiProgram = Link(kUiVs, kUiFs, *g.backend);
  g.uScreen = glGetUniformLocation(g.uiProgram, "uScreen");
  g.uTex = glGetUniformLocation(g.uiProgram, "uTex");
  g.batchProgram = Link(kBatchVs, kColorFs, *g.backend);
  g.uBatchViewProj = glGetUniformLocation(g.batchProgram, "uViewProj");
  glGenBuffers(1, &g.instanceVbo);

  glGenVertexArrays(1, &g.batchVao);
  glGenBuffers(1, &g.batchVbo);
  glGenBuffers(1, &g.batchIbo);
  glBindVertexArray(g.batchVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.batchVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), reinterpret_cast<void*>(offsetof(BatchVertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.batchIbo);

  glGenVertexArrays(1, &g.uiVao);
  glGenBuffers(1, &g.uiVbo);
  glBindVertexArray(g.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);

  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  g.white = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, whitePixel, false);

  std::string error;
  _font = Font::LoadDefault(_assetsDir, error);
  if (_font) {
    // Layout measures text with the same metrics the renderer draws with.
    const Font* f = _font.get();
    TextLabel::SetMeasure([f](const std::string& text, float size, float wrap) { return f->Measure(text, size, wrap); });
    gMeasureFont = f;
  } else {
    Log::Error("text will not be drawn: {}", error);
  }
}

RenderSystem::~RenderSystem() {
  // Only the renderer whose font measures labels takes the measure away.
  if (_font && gMeasureFont == _font.get()) {
    TextLabel::SetMeasure({});
    gMeasureFont = nullptr;
  }
  Gl& g = *_gl;
  for (auto& [k, m] : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : g.sprites)
    if (t) glDeleteTextures(1, &t);
  glDeleteTextures(1, &g.white);
  for (auto& [k, t] : g.fontTextures) glDeleteTextures(1, &t);
  if (g.textCache) glDeleteTextures(1, &g.textCache);
  glDeleteBuffers(1, &g.instanceVbo);
  glDeleteBuffers(1, &g.batchVbo);
  glDeleteBuffers(1, &g.batchIbo);
  glDeleteVertexArrays(1, &g.batchVao);

  glDeleteBuffers(1, &g.uiVbo);
  glDeleteVertexArrays(1, &g.uiVao);
  glDeleteProgram(g.meshProgram);
  glDeleteProgram(g.batchProgram);
  glDeleteProgram(g.uiProgram);
}

void RenderSystem::OnRender(World& world) {
  Gl& g = *_gl;
  _stats = {};
  glViewport(0, 0, _viewport.x, _viewport.y);
  glDisable(GL_SCISSOR_TEST);
  Camera* cam = _clearOnly ? nullptr : Camera::Main(world);
  const glm::vec4 bg = cam ? cam->backgroundColor : glm::vec4(0.1f, 0.1f, 0.12f, 1);
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (_clearOnly) return;

  // --- the scene -------------------------------------------------------------------------
  if (cam) {
    const float aspect = static_cast<float>(_viewport.x) / static_cast<float>(std::max(_viewport.y, 1));
    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    const glm::vec3 eye = cam->transform().Position();
    // Frustum planes (inside: dot(n, p) + d >= 0) and pixels per unit of size at distance 1.
    glm::vec4 planes[6];
    for (int i = 0; i < 3; ++i) {
      const glm::vec4 r(viewProj[0][i], viewProj[1][i], viewProj[2][i], viewProj[3][i]);
      const glm::vec4 w(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
      planes[2 * i] = w + r;
      planes[2 * i + 1] = w - r;
    }
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
    const float pixelsPerUnit = static_cast<float>(_viewport.y) * 0.5f / std::tan(glm::radians(cam->fieldOfView) * 0.5f);

    std::vector<MeshRenderer*> renderers;
    for (GameObject* root : world.RootObjects()) CollectRenderers(*root, renderers);
    std::unordered_map<const Mesh*, std::shared_ptr<Mesh>> keep;
    g.items.clear();
    for (MeshRenderer* r : renderers) {
      std::shared_ptr<Mesh> mesh = r->DrawnMesh();
      if (!mesh || mesh->indices.empty()) continue;
      const Material* mat = r->SharedMaterial().get();
      static const Material kDefault;
      if (!mat) mat = &kDefault;
      const glm::mat4 model = r->transform().LocalToWorldMatrix();
      const glm::mat3 m3(model);
      // Scaled to nothing (a packed suit): invisible, and its normals would not invert.
      if (std::abs(glm::determinant(m3)) < 1e-12f) continue;
      const glm::vec3 centre(model[3]);
      const float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
      const float radius = mesh->BoundingRadius() * scale;
      bool outside = false;
      for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) outside = true;
      if (outside) {
        ++_stats.culled;
        continue;
      }
      if (r->Primitive() != PrimitiveType::None && !r->CustomMesh()) {
        // Small on screen: fewer triangles (software renderers pay per triangle). What shows the
        // facets is the round cross-section (radius 0.5 about the local y axis), not the length.
        const float round = std::max(glm::length(m3[0]), glm::length(m3[2]));
        const float px = round * pixelsPerUnit / std::max(glm::length(centre - eye), cam->nearClip);
        const int lod = px >= 90 ? 0 : px >= 35 ? 1 : 2;
        mesh = Mesh::Primitive(r->Primitive(), lod);
      }
      const glm::vec3 toEye = centre - eye;
      g.items.push_back({mat->renderQueue, glm::dot(toEye, toEye), mesh.get(), model, glm::transpose(glm::inverse(m3)), mat->color,
                         mat->unlit});
      keep.emplace(mesh.get(), std::move(mesh));
      ++_stats.objects;
    }
    // Opaque front to back, so the depth test rejects hidden pixels before shading; the later
    // queues back to front, so that blended surfaces cover what lies behind them.
    std::stable_sort(g.items.begin(), g.items.end(), [](const DrawItem& x, const DrawItem& y) {
      if (x.queue != y.queue) return x.queue < y.queue;
      return x.queue >= 2500 ? x.depth > y.depth : x.depth < y.depth;
    });

    Light* light = Light::Main(world);
    const glm::vec3 toLight = light ? -light->transform().Forward() : glm::normalize(glm::vec3(-0.4f, 0.8f, -0.45f));
    const glm::vec3 lightColor = light ? light->color * light->intensity : glm::vec3(0.9f);
    const glm::vec3 ambient = light ? light->ambient : glm::vec3(0.4f, 0.42f, 0.48f);

    // Per queue: one draw of the merged small meshes, then one instanced draw per large mesh.
    struct InstancedDraw {
      const Mesh* mesh;
      std::size_t first, count;
    };
    struct QueueDraws {
      std::int32_t queue;
      std::size_t firstIndex, indexCount;
      std::vector<InstancedDraw> instanced;
    };
    std::vector<QueueDraws> queues;
    g.batchVertices.clear();
    g.batchIndices.clear();
    g.batchVertices.reserve(g.items.size() * 32);
    g.batchIndices.reserve(g.items.size() * 48);
    g.instances.clear();
    std::map<const Mesh*, std::vector<Instance>> large;
    const auto closeQueue = [&] {
      for (auto& [mesh, list] : large) {
        queues.back().instanced.push_back({mesh, g.instances.size(), list.size()});
        g.instances.insert(g.instances.end(), list.begin(), list.end());
      }
      large.clear();
    };
    for (const DrawItem& it : g.items) {
      if (queues.empty() || queues.back().queue != it.queue) {
        if (!queues.empty()) closeQueue();
        queues.push_back({it.queue, g.batchIndices.size(), 0, {}});
      }
      const Mesh& m = *it.mesh;
      if (m.vertices.size() > kBatchVertexLimit) {
        large[it.mesh].push_back({it.model, it.normalMatrix[0], it.normalMatrix[1], it.normalMatrix[2], it.color, it.unlit ? 1.0f : 0.0f});
        continue;
      }
      // Faces turned away from the eye are left out here rather than culled by GL, and so are
      // the vertices only they use: a software renderer would shade those and set the faces up
      // first. The test is GL's own (the winding seen from the eye): the picture is the same.
      g.worldPos.resize(m.vertices.size());
      for (std::size_t i = 0; i < m.vertices.size(); ++i) g.worldPos[i] = glm::vec3(it.model * glm::vec4(m.vertices[i].position, 1.0f));
      g.remap.assign(m.vertices.size(), kUnused);
      const glm::vec3 rgb(it.color);
      const glm::u8vec4 flat = ToBytes(it.color);
      const std::size_t before = g.batchIndices.size();
      for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        const glm::vec3 p0 = g.worldPos[i0], p1 = g.worldPos[i1], p2 = g.worldPos[i2];
        if (glm::dot(glm::cross(p1 - p0, p2 - p0), eye - p0) <= 0) continue;
        for (std::uint32_t i : {i0, i1, i2}) {
          if (g.remap[i] == kUnused) {
            g.remap[i] = static_cast<std::uint32_t>(g.batchVertices.size());
            glm::u8vec4 c = flat;
            if (!it.unlit) {
              const glm::vec3 n = glm::normalize(it.normalMatrix * m.vertices[i].normal);
              const float diffuse = std::max(glm::dot(n, toLight), 0.0f);
              // The same sky-and-ground light as the instanced meshes' shader.
              const glm::vec3 amb = ambient * glm::mix(0.7f, 1.15f, 0.5f + 0.5f * n.y);
              c = ToBytes(glm::vec4(rgb * (amb + lightColor * diffuse), it.color.a));
            }
            g.batchVertices.push_back({g.worldPos[i], c});
          }
          g.batchIndices.push_back(g.remap[i]);
        }
      }
      queues.back().indexCount += g.batchIndices.size() - before;
      _stats.triangles += m.indices.size() / 3;
    }
    if (!queues.empty()) closeQueue();

    // The buffers only grow; each frame rewrites their start.
    const auto upload = [](GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
      if (!bytes) return;
      glBindBuffer(target, buffer);
      if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
      }
      glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    glBindVertexArray(g.batchVao);
    upload(GL_ARRAY_BUFFER, g.batchVbo, g.batchVertexCapacity, g.batchVertices.data(), g.batchVertices.size() * sizeof(BatchVertex));
    {
      const void* data = nullptr;
      std::size_t bytes = 0;
      g.batchIndexType = PackIndices(g.batchIndices, g.batchVertices.size(), g.shortIndices, data, bytes);
      upload(GL_ELEMENT_ARRAY_BUFFER, g.batchIbo, g.batchIndexCapacity, data, bytes);
    }
    glBindVertexArray(0);
    upload(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.instances.data(), g.instances.size() * sizeof(Instance));

    if (!g.instances.empty()) {
      glUseProgram(g.meshProgram);
      glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, &viewProj[0][0]);
      glUniform3fv(g.uToLight, 1, &toLight[0]);
      glUniform3fv(g.uLightColor, 1, &lightColor[0]);
      glUniform3fv(g.uAmbient, 1, &ambient[0]);
    }
    glUseProgram(g.batchProgram);
    glUniformMatrix4fv(g.uBatchViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Outward cross products are clockwise on screen in this left-handed frame.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    bool blending = false;
    GLuint program = g.batchProgram;
    for (const QueueDraws& q : queues) {
      const bool after = q.queue >= 2500;
      if (after != blending) {
        blending = after;
        if (after) {
          glEnable(GL_BLEND);
          glDepthMask(GL_FALSE);
        } else {
          glDisable(GL_BLEND);
          glDepthMask(GL_TRUE);
        }
      }
      if (q.indexCount) {
        if (program != g.batchProgram) glUseProgram(program = g.batchProgram);
        glBindVertexArray(g.batchVao);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(q.indexCount), g.batchIndexType,
                       reinterpret_cast<void*>(q.firstIndex * IndexSize(g.batchIndexType)));
        _stats.submittedTriangles += q.indexCount / 3;
        ++_stats.drawCalls;
      }
      for (const InstancedDraw& d : q.instanced) {
        if (program != g.meshProgram) glUseProgram(program = g.meshProgram);
        Gl::GpuMesh& gm = g.Upload(keep[d.mesh]);
        glBindVertexArray(gm.vao);
        g.PointInstances(d.first);
        glDrawElementsInstanced(GL_TRIANGLES, gm.count, gm.indexType, nullptr, static_cast<GLsizei>(d.count));
        _stats.triangles += static_cast<std::size_t>(gm.count / 3) * d.count;
        _stats.submittedTriangles += static_cast<std::size_t>(gm.count / 3) * d.count;
        ++_stats.drawCalls;
      }
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
  }

  // --- the user interface ------------------------------------------------------------------
  UiSystem* ui = world.GetSystem<UiSystem>();
  if (!ui) return;
  ui->UpdateLayout(world);
  const auto items = ui->DrawList(world);
  struct Batch {
    GLuint tex;
    UiRect clip;
    std::size_t first, count;
  };
  std::vector<Batch> batches;
  g.uiVertices.clear();
  if (g.textCacheFull) {
    g.texts.clear();
    g.shelf = {0, 0};
    g.shelfHeight = 0;
    g.textCacheFull = false;
  }
  auto quad = [&](GLuint tex, const UiRect& clip, glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 c) {
    if (batches.empty() || batches.back().tex != tex || batches.back().clip.min != clip.min ||
        batches.back().clip.size != clip.size)
      batches.push_back({tex, clip, g.uiVertices.size(), 0});
    // uv v runs down the image while y runs up the screen
    const UiVertex v00{{a.x, a.y}, {uva.x, uvb.y}, c}, v10{{b.x, a.y}, {uvb.x, uvb.y}, c};
    const UiVertex v11{{b.x, b.y}, {uvb.x, uva.y}, c}, v01{{a.x, b.y}, {uva.x, uva.y}, c};
    for (const UiVertex& v : {v00, v10, v11, v00, v11, v01}) g.uiVertices.push_back(v);
    batches.back().count += 6;
    ++_stats.uiQuads;
  };
  for (const UiDrawItem& it : items) {
    if (it.clip.size.x <= 0 || it.clip.size.y <= 0) continue;
    if (it.rect.Intersect(it.clip).size.x <= 0 && it.rect.size.x > 0) continue;
    if (auto* img = dynamic_cast<Image*>(it.graphic)) {
      GLuint tex = g.white;
      glm::vec4 uv{0, 0, 1, 1};
      if (const auto& s = img->Sprite(); s && !s->texture.empty()) {
        if (GLuint t = g.Sprite(_assetsDir, s->texture)) {
          tex = t;
          uv = s->uv;
        }
      }
      quad(tex, it.clip, it.rect.min, it.rect.Max(), {uv.x, uv.y}, {uv.z, uv.w}, img->DrawColor());
    } else if (auto* text = dynamic_cast<TextLabel*>(it.graphic); text && _font && !text->Text().empty()) {
      g.glyphs.clear();
      const FontAtlas& atlas =
          _font->Layout(text->Text(), static_cast<float>(text->FontSize()) * it.scale, it.rect, text->Alignment(), text->Wrap(), g.glyphs);
      if (g.glyphs.empty()) continue;
      // Glyphs at their baked size sit on whole pixels, so the cached picture is exact.
      glm::vec2 lo = g.glyphs[0].min, hi = g.glyphs[0].max;
      bool whole = true;
      for (const GlyphQuad& q : g.glyphs) {
        lo = glm::min(lo, q.min);
        hi = glm::max(hi, q.max);
        for (float v : {q.min.x, q.min.y, q.max.x, q.max.y}) whole = whole && v == std::floor(v);
        whole = whole && std::abs((q.uvMax.x - q.uvMin.x) * static_cast<float>(atlas.width) - (q.max.x - q.min.x)) < 1e-3f &&
                std::abs((q.uvMax.y - q.uvMin.y) * static_cast<float>(atlas.height) - (q.max.y - q.min.y)) < 1e-3f;
      }
      const glm::ivec2 origin(lo.x, hi.y), size(hi - lo);
      if (const Gl::CachedText* c = whole ? g.Text(atlas, g.glyphs, origin, size) : nullptr) {
        const glm::vec2 cache(kTextCacheWidth, kTextCacheHeight);
        quad(g.textCache, it.clip, lo, hi, glm::vec2(c->at) / cache, glm::vec2(c->at + c->size) / cache, text->DrawColor());
        continue;
      }
      const GLuint tex = g.FontTexture(atlas);
      for (const GlyphQuad& q : g.glyphs) quad(tex, it.clip, q.min, q.max, q.uvMin, q.uvMax, text->DrawColor());
    }
  }
  if (batches.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.uiProgram);
  const glm::vec2 screen = ui->ScreenSize();
  glUniform2f(g.uScreen, screen.x, screen.y);
  glUniform1i(g.uTex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
  const std::size_t bytes = g.uiVertices.size() * sizeof(UiVertex);
  if (bytes > g.uiCapacity) {
    g.uiCapacity = std::max(bytes, g.uiCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.uiCapacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), g.uiVertices.data());
  glEnable(GL_SCISSOR_TEST);
  for (const Batch& b : batches) {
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


void RenderSystem::Finish() const { glFinish(); }

PixelImage RenderSystem::ReadPixels() const {
  PixelImage img;
  img.width = _viewport.x;
  img.height = _viewport.y;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(img.width) * img.height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  // GL rows run bottom to top; images top to bottom. The window is opaque.
  img.rgba.resize(raw.size());
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&raw[static_cast<std::size_t>(img.height - 1 - y) * row], row, &img.rgba[static_cast<std::size_t>(y) * row]);
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

}  // namespace engine
