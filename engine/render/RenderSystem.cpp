#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGl.h"
#include "engine/ui/Graphic.h"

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
layout(location = 11) in float iRim;
uniform mat4 uViewProj;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec3 uRimColor;
uniform vec2 uFog;  // start, 1 / (end - start)
uniform vec3 uViewDir;
uniform vec3 uFogColor;
out vec4 vColor;
void main() {
  vec4 world = mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0);
  gl_Position = uViewProj * world;
  vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
  float diffuse = max(dot(n, uToLight), 0.0);
  // Sky above, a darker ground below: shapes read well without shadows.
  vec3 ambient = uAmbient * mix(0.7, 1.15, 0.5 + 0.5 * n.y);
  vec3 toEye = uEye - world.xyz;
  float eyeDistance = length(toEye);
  float edge = 1.0 - max(dot(n, toEye / max(eyeDistance, 1e-4)), 0.0);
  vec3 lit = iColor.rgb * (ambient + uLightColor * diffuse) + uRimColor * (iRim * edge * edge);
  // Per vertex: large meshes are many small faces (the merged ones are cut at the fog's ends).
  float fog = clamp((dot(world.xyz - uEye, uViewDir) - uFog.x) * uFog.y, 0.0, 1.0);
  vColor = vec4(mix(mix(lit, iColor.rgb, iUnlit), uFogColor, fog), iColor.a);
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
// Text: the texture holds coverage in its red channel, drawn as (1, 1, 1, coverage). Read here
// rather than through texture swizzles, which WebGL 2 does not have.
uniform bool uCoverage;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  fragColor = vColor * (uCoverage ? vec4(1.0, 1.0, 1.0, t.r) : t);
}
)";

// The font behind TextLabel's measure, so that only its renderer removes it.
const Font* gMeasureFont = nullptr;

// Meshes up to this size are merged on the CPU into one draw; larger ones are instanced.
constexpr std::size_t kBatchVertexLimit = 256;
constexpr std::uint32_t kUnused = ~0u;
// Room made in the merged stream for each object drawn, before the first one is merged.
constexpr std::size_t kReservedBatchVertices = 32, kReservedBatchIndices = 48;
// Rounded primitives at least this many pixels across use the finest level of detail, then
// the middle one, and the coarsest below the second figure.
constexpr float kFinestLodPixels = 90, kMiddleLodPixels = 35;
// The clear colour with no camera, and the stand-in sun when the scene has no light.
const glm::vec4 kNoCameraColor{0.1f, 0.1f, 0.12f, 1};
const glm::vec3 kStandInToLight{-0.4f, 0.8f, -0.45f};  // normalised where used
const glm::vec3 kStandInLightColor{0.9f}, kStandInAmbient{0.4f, 0.42f, 0.48f};
// Blob shadows: a disc of this many segments, dark to this share of its radius, lifted this
// far off the surface below (and pulled forward in depth) so that it never fights it.
constexpr std::uint32_t kShadowSegments = 12;
constexpr float kShadowCore = 0.55f, kShadowLift = 0.015f;
constexpr float kShadowProbeAbove = 0.3f;
// The sky: rows of vertices over the screen, just inside the far plane (on it, the clipper
// may find every vertex at distance 0 and lose the colours).
constexpr std::uint32_t kSkyRows = 48;
constexpr float kSkyDepth = 0.99999f;
constexpr float kPlaneHalfSize = 5;  // the plane primitive is 10 x 10

// The first live component of type T in a hierarchy, as Camera::Main finds it.
template <class T>
T* LiveOn(const GameObject& g) {
  T* c = g.GetComponent<T>();
  return c && c->IsActiveAndEnabled() ? c : nullptr;
}

glm::u8vec4 ToBytes(glm::vec4 c) {
  const glm::vec4 b = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return glm::u8vec4(b);
}

// How far into the fog a point is, unclamped: linear in the position (depth along the view).
float FogAt(const FrameView& view, glm::vec3 p) { return (glm::dot(p - view.eye, view.forward) - view.fog.x) * view.fog.y; }
// Before the fog, in it, or past it: a face in one band interpolates its fogged colours exactly.
int FogBand(float f) { return f <= 0 ? 0 : f >= 1 ? 2 : 1; }
glm::u8vec4 Fogged(const FrameView& view, glm::vec4 c, float f) {
  return ToBytes(glm::vec4(glm::mix(glm::vec3(c), view.horizonColor, std::clamp(f, 0.0f, 1.0f)), c.a));
}

// Keeps the part of a convex polygon where side * (fog - at) >= 0.
std::size_t ClipByFog(const FogCorner* in, std::size_t n, float at, float side, FogCorner* out) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FogCorner& a = in[i];
    const FogCorner& b = in[(i + 1) % n];
    const float da = side * (a.fog - at), db = side * (b.fog - at);
    if (da >= 0) out[k++] = a;
    if ((da >= 0) != (db >= 0)) {
      const float t = da / (da - db);
      out[k++] = {glm::mix(a.pos, b.pos, t), glm::mix(a.color, b.color, t), glm::mix(a.fog, b.fog, t)};
    }
  }
  return k;
}

GLuint Compile(GLenum kind, const char* body, const GlBackend& backend) {
  // Vertex shaders work on positions and matrices in world units: in the preamble's mediump
  // (16 bits on many phone GPUs) they would wobble, and an inverted projection cancels to 0.
  const char* precision = kind == GL_VERTEX_SHADER ? "precision highp float;\n" : "";
  const std::string src = std::string(backend.shaderPreamble) + precision + body;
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

std::size_t IndexSize(GLenum type) { return type == GL_UNSIGNED_SHORT ? sizeof(std::uint16_t) : sizeof(std::uint32_t); }

}  // namespace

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

void UploadStream(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
  if (!bytes) return;
  glBindBuffer(target, buffer);
  if (bytes > capacity) {
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

RenderSystem::Gl::GpuMesh& RenderSystem::Gl::Upload(const std::shared_ptr<Mesh>& m) {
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
    for (GLuint loc = 2; loc <= 11; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->vertices.size() * sizeof(MeshVertex)), m->vertices.data(),
               GL_STATIC_DRAW);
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

void RenderSystem::Gl::PointInstances(std::size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const std::size_t base = first * sizeof(Instance);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, model) + i * sizeof(glm::vec4)));
  glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n0)));
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n1)));
  glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, n2)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, color)));
  glVertexAttribPointer(10, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, unlit)));
  glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, rim)));
}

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
  g.uCoverage = glGetUniformLocation(g.uiProgram, "uCoverage");
  g.uMeshEye = glGetUniformLocation(g.meshProgram, "uEye");
  g.uMeshRimColor = glGetUniformLocation(g.meshProgram, "uRimColor");
  g.uMeshFog = glGetUniformLocation(g.meshProgram, "uFog");
  g.uMeshFogColor = glGetUniformLocation(g.meshProgram, "uFogColor");
  g.uMeshViewDir = glGetUniformLocation(g.meshProgram, "uViewDir");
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
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, color)));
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
  if (_skipDrawing) return;
  _stats = {};
  Camera* cam = nullptr;
  Light* light = nullptr;
  Atmosphere* atmosphere = nullptr;
  if (!_clearOnly) FindCameraLightAndRenderers(world, cam, light, atmosphere);
  Clear(cam);
  if (_clearOnly) return;
  if (cam) {
    const FrameView view = MakeView(*cam, atmosphere);
    CollectAndCull(view);
    const FrameLight sun = MakeLight(light);
    BatchSmallMeshes(view, sun);
    SubmitScene(view, sun);
  }
  if (UiSystem* ui = world.GetSystem<UiSystem>()) {
    BuildInterface(world, *ui);
    SubmitInterface(*ui);
  }
}

void RenderSystem::Clear(const Camera* cam) {
  glViewport(0, 0, _viewport.x, _viewport.y);
  glDisable(GL_SCISSOR_TEST);
  const glm::vec4 bg = cam ? cam->backgroundColor : kNoCameraColor;
  glClearColor(bg.r, bg.g, bg.b, bg.a);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderSystem::FindCameraLightAndRenderers(World& world, Camera*& cam, Light*& light, Atmosphere*& atmosphere) {
  Gl& g = *_gl;
  g.renderers.clear();
  g.rendererShadow.clear();
  g.shadows.clear();
  world.RootObjects(g.roots);
  // Depth first, in the order of the roots and their children: the first live camera and
  // light are the ones Camera::Main and Light::Main name.
  const auto walk = [&](const auto& self, GameObject& o, std::int32_t shadow) -> void {
    if (!o.ActiveSelf()) return;
    if (!cam) cam = LiveOn<Camera>(o);
    if (!light) light = LiveOn<Light>(o);
    if (Atmosphere* a = LiveOn<Atmosphere>(o); a && (!atmosphere || a->priority >= atmosphere->priority)) atmosphere = a;
    if (BlobShadow* b = LiveOn<BlobShadow>(o)) {
      shadow = static_cast<std::int32_t>(g.shadows.size());
      g.shadows.push_back(b);
    }
    o.ForEachComponent<MeshRenderer>([&](MeshRenderer& r) {
      if (!r.IsActiveAndEnabled()) return;
      g.renderers.push_back(&r);
      g.rendererShadow.push_back(shadow);
    });
    for (Transform* c : o.transform().Children()) self(self, c->gameObject(), shadow);
  };
  for (GameObject* root : g.roots) walk(walk, *root, -1);
}

FrameView RenderSystem::MakeView(const Camera& cam, const Atmosphere* atmosphere) const {
  FrameView v;
  const float aspect = static_cast<float>(_viewport.x) / static_cast<float>(std::max(_viewport.y, 1));
  v.viewProj = cam.ProjectionMatrix(aspect) * cam.ViewMatrix();
  v.eye = cam.transform().Position();
  v.forward = cam.transform().Forward();
  for (int i = 0; i < 3; ++i) {
    const glm::vec4 r(v.viewProj[0][i], v.viewProj[1][i], v.viewProj[2][i], v.viewProj[3][i]);
    const glm::vec4 w(v.viewProj[0][3], v.viewProj[1][3], v.viewProj[2][3], v.viewProj[3][3]);
    v.planes[2 * i] = w + r;
    v.planes[2 * i + 1] = w - r;
  }
  for (auto& p : v.planes) p /= glm::length(glm::vec3(p));
  v.pixelsPerUnit = static_cast<float>(_viewport.y) * 0.5f / std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  v.nearClip = cam.nearClip;
  const Atmosphere defaults;
  const Atmosphere& a = atmosphere ? *atmosphere : defaults;
  v.sky = atmosphere != nullptr;
  v.invViewProj = glm::inverse(v.viewProj);
  v.skyColor = a.skyColor;
  v.horizonColor = a.horizonColor;
  // No atmosphere, no fog: an amount of 0 at every distance.
  const float fogLength = std::max(a.fogEnd - a.fogStart, 1e-3f);
  v.fog = atmosphere ? glm::vec2(a.fogStart, 1 / fogLength) : glm::vec2(0);
  v.rimColor = a.rimColor;
  v.shadowStrength = std::clamp(a.shadowStrength, 0.0f, 1.0f);
  return v;
}

FrameLight RenderSystem::MakeLight(const Light* light) {
  if (!light) return {glm::normalize(kStandInToLight), kStandInLightColor, kStandInAmbient};
  return {-light->transform().Forward(), light->color * light->intensity, light->ambient};
}

void RenderSystem::CollectAndCull(const FrameView& view) {
  Gl& g = *_gl;
  g.items.clear();
  g.keep.clear();
  static const Material kDefault;
  for (std::size_t n = 0; n < g.renderers.size(); ++n) {
    MeshRenderer* r = g.renderers[n];
    std::shared_ptr<Mesh> mesh = r->DrawnMesh();
    if (!mesh || mesh->indices.empty()) continue;
    const Material* mat = r->SharedMaterial().get();
    if (!mat) mat = &kDefault;
    const glm::mat4 model = r->transform().LocalToWorldMatrix();
    const glm::mat3 m3(model);
    // Scaled to nothing (a packed suit): invisible, and its normals would not invert.
    if (std::abs(glm::determinant(m3)) < 1e-12f) continue;
    const glm::vec3 centre(model[3]);
    const float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
    const float radius = mesh->BoundingRadius() * scale;
    bool outside = false;
    for (const auto& p : view.planes)
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) outside = true;
    if (outside) {
      ++_stats.culled;
      continue;
    }
    if (r->Primitive() != PrimitiveType::None && !r->CustomMesh()) {
      // Small on screen: fewer triangles (software renderers pay per triangle). What shows the
      // facets is the round cross-section (radius 0.5 about the local y axis), not the length.
      const float round = std::max(glm::length(m3[0]), glm::length(m3[2]));
      const float px = round * view.pixelsPerUnit / std::max(glm::length(centre - view.eye), view.nearClip);
      // Faceted shapes are low-poly at any size.
      const int lod = px >= kFinestLodPixels && !mat->flat ? 0 : px >= kMiddleLodPixels ? 1 : 2;
      mesh = Mesh::Primitive(r->Primitive(), lod);
    }
    const glm::vec3 toEye = centre - view.eye;
    g.items.push_back({mat->renderQueue, glm::dot(toEye, toEye), static_cast<std::uint32_t>(g.items.size()),
                       static_cast<std::uint32_t>(g.keep.size()), mesh.get(), model, glm::transpose(glm::inverse(m3)), mat->color,
                       mat->unlit, mat->flat, r->Primitive() == PrimitiveType::Box || r->Primitive() == PrimitiveType::Plane,
                       std::clamp(mat->rim, 0.0f, 1.0f), g.rendererShadow[n]});
    g.keep.push_back(std::move(mesh));
    ++_stats.objects;
  }
  // Opaque front to back, so the depth test rejects hidden pixels before shading; the later
  // queues back to front, so that blended surfaces cover what lies behind them. Ties keep
  // the order of collection.
  std::sort(g.items.begin(), g.items.end(), [](const DrawItem& x, const DrawItem& y) {
    if (x.queue != y.queue) return x.queue < y.queue;
    if (x.depth != y.depth) return Material::QueueDrawnAfterOpaque(x.queue) ? x.depth > y.depth : x.depth < y.depth;
    return x.order < y.order;
  });
}

void RenderSystem::BatchSmallMeshes(const FrameView& view, const FrameLight& sun) {
  Gl& g = *_gl;
  g.queues.clear();
  g.instancedDraws.clear();
  g.large.clear();
  g.batchVertices.clear();
  g.batchIndices.clear();
  g.batchVertices.reserve(g.items.size() * kReservedBatchVertices);
  g.batchIndices.reserve(g.items.size() * kReservedBatchIndices);
  g.instances.clear();
  // The large meshes of the queue just batched, one instanced draw per mesh, in the order of
  // the meshes' addresses.
  const auto closeQueue = [&] {
    std::sort(g.large.begin(), g.large.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (g.items[a].mesh != g.items[b].mesh) return std::less<const Mesh*>()(g.items[a].mesh, g.items[b].mesh);
      return a < b;
    });
    QueueDraws& q = g.queues.back();
    q.firstInstanced = g.instancedDraws.size();
    for (std::size_t i = 0; i < g.large.size(); ++i) {
      const DrawItem& it = g.items[g.large[i]];
      if (i == 0 || g.items[g.large[i - 1]].mesh != it.mesh) g.instancedDraws.push_back({it.meshSlot, g.instances.size(), 0});
      g.instances.push_back(
          {it.model, it.normalMatrix[0], it.normalMatrix[1], it.normalMatrix[2], it.color, it.unlit ? 1.0f : 0.0f, it.rim});
      ++g.instancedDraws.back().count;
    }
    q.instancedCount = g.instancedDraws.size() - q.firstInstanced;
    g.large.clear();
  };
  for (std::size_t n = 0; n < g.items.size(); ++n) {
    const DrawItem& it = g.items[n];
    if (g.queues.empty() || g.queues.back().queue != it.queue) {
      if (!g.queues.empty()) closeQueue();
      g.queues.push_back({it.queue, g.batchIndices.size(), 0, 0, 0});
    }
    const Mesh& m = *it.mesh;
    // Faceted meshes are always merged: here every face gets its own light.
    if (m.vertices.size() > kBatchVertexLimit && !it.flat) {
      g.large.push_back(static_cast<std::uint32_t>(n));
      continue;
    }
    // Faces turned away from the eye are left out here rather than culled by GL, and so are
    // the vertices only they use: a software renderer would shade those and set the faces up
    // first. The test is GL's own (the winding seen from the eye): the picture is the same.
    g.worldPos.resize(m.vertices.size());
    g.worldFog.resize(m.vertices.size());
    for (std::size_t i = 0; i < m.vertices.size(); ++i)
      g.worldPos[i] = glm::vec3(it.model * glm::vec4(m.vertices[i].position, 1.0f));
    g.remap.assign(m.vertices.size(), kUnused);
    for (std::size_t i = 0; i < m.vertices.size(); ++i) g.worldFog[i] = FogAt(view, g.worldPos[i]);
    const glm::vec3 rgb(it.color);
    // The same sky-and-ground light and rim as the instanced meshes' shader (before the fog).
    const auto shade = [&](glm::vec3 at, glm::vec3 n3) {
      if (it.unlit) return it.color;
      const float diffuse = std::max(glm::dot(n3, sun.toLight), 0.0f);
      const glm::vec3 amb = sun.ambient * glm::mix(0.7f, 1.15f, 0.5f + 0.5f * n3.y);
      glm::vec3 c = rgb * (amb + sun.color * diffuse);
      if (it.rim > 0) {
        const float edge = 1 - std::max(glm::dot(n3, glm::normalize(view.eye - at)), 0.0f);
        c += view.rimColor * (it.rim * edge * edge);
      }
      return glm::vec4(c, it.color.a);
    };
    const auto normalAt = [&](std::uint32_t i) { return glm::normalize(it.normalMatrix * m.vertices[i].normal); };
    const std::size_t before = g.batchIndices.size();
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
      const glm::vec3 p0 = g.worldPos[i0], p1 = g.worldPos[i1], p2 = g.worldPos[i2];
      const glm::vec3 face = glm::cross(p1 - p0, p2 - p0);
      if (glm::dot(face, view.eye - p0) <= 0) continue;
      const float f0 = g.worldFog[i0], f1 = g.worldFog[i1], f2 = g.worldFog[i2];
      const int band = FogBand(f0);
      if (band != FogBand(f1) || band != FogBand(f2)) {
        // Runs into the fog (or out of it): cut where the fog begins and ends, so that its
        // amount is linear over every piece.
        if (it.flat) {
          const glm::vec4 c = shade((p0 + p1 + p2) / 3.0f, glm::normalize(face));
          AddFogCutTriangle(view, {{{p0, c, f0}, {p1, c, f1}, {p2, c, f2}}});
        } else {
          AddFogCutTriangle(
              view, {{{p0, shade(p0, normalAt(i0)), f0}, {p1, shade(p1, normalAt(i1)), f1}, {p2, shade(p2, normalAt(i2)), f2}}});
        }
        continue;
      }
      if (it.flat) {
        // Faceted: the face's own vertices, lit once at its centre.
        const glm::vec4 c = shade((p0 + p1 + p2) / 3.0f, glm::normalize(face));
        for (const std::uint32_t i : {i0, i1, i2}) {
          g.batchIndices.push_back(static_cast<std::uint32_t>(g.batchVertices.size()));
          g.batchVertices.push_back({g.worldPos[i], Fogged(view, c, g.worldFog[i])});
        }
        continue;
      }
      for (std::uint32_t i : {i0, i1, i2}) {
        if (g.remap[i] == kUnused) {
          g.remap[i] = static_cast<std::uint32_t>(g.batchVertices.size());
          g.batchVertices.push_back({g.worldPos[i], Fogged(view, shade(g.worldPos[i], normalAt(i)), g.worldFog[i])});
        }
        g.batchIndices.push_back(g.remap[i]);
      }
    }
    g.queues.back().indexCount += g.batchIndices.size() - before;
    _stats.triangles += m.indices.size() / 3;
  }
  if (!g.queues.empty()) closeQueue();
  AddSky(view);
  AddBlobShadows(view);

  glBindVertexArray(g.batchVao);
  UploadStream(GL_ARRAY_BUFFER, g.batchVbo, g.batchVertexCapacity, g.batchVertices.data(),
               g.batchVertices.size() * sizeof(BatchVertex));
  const void* data = nullptr;
  std::size_t bytes = 0;
  g.batchIndexType = PackIndices(g.batchIndices, g.batchVertices.size(), g.shortIndices, data, bytes);
  UploadStream(GL_ELEMENT_ARRAY_BUFFER, g.batchIbo, g.batchIndexCapacity, data, bytes);
  glBindVertexArray(0);
  UploadStream(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity, g.instances.data(), g.instances.size() * sizeof(Instance));
}

void RenderSystem::AddFogCutTriangle(const FrameView& view, const std::array<FogCorner, 3>& corners) {
  Gl& g = *_gl;
  // Before the fog, inside it and past it: each piece a convex polygon of at most 5 corners.
  for (int band = 0; band < 3; ++band) {
    std::array<FogCorner, 8> a{}, b{};
    std::size_t n = 0;
    if (band == 0) {
      n = ClipByFog(corners.data(), 3, 0, -1, a.data());
    } else if (band == 1) {
      n = ClipByFog(corners.data(), 3, 0, 1, b.data());
      n = ClipByFog(b.data(), n, 1, -1, a.data());
    } else {
      n = ClipByFog(corners.data(), 3, 1, 1, a.data());
    }
    if (n < 3) continue;
    const auto first = static_cast<std::uint32_t>(g.batchVertices.size());
    for (std::size_t i = 0; i < n; ++i) g.batchVertices.push_back({a[i].pos, Fogged(view, a[i].color, a[i].fog)});
    for (std::uint32_t i = 1; i + 1 < n; ++i) g.batchIndices.insert(g.batchIndices.end(), {first, first + i, first + i + 1});
  }
}

void RenderSystem::AddBlobShadows(const FrameView& view) {
  Gl& g = *_gl;
  g.shadowFirstIndex = g.batchIndices.size();
  g.shadowIndexCount = 0;
  if (view.shadowStrength <= 0) return;
  for (std::size_t s = 0; s < g.shadows.size(); ++s) {
    const BlobShadow& b = *g.shadows[s];
    // Looked for from a little above the object, so that a figure whose origin is at its
    // feet finds the ground it stands on.
    const glm::vec3 from = b.transform().Position() + glm::vec3(0, kShadowProbeAbove, 0);
    // The nearest top of a box or a plane straight below, other than the figure's own.
    float height = b.searchDepth + kShadowProbeAbove;
    bool found = false;
    for (const DrawItem& it : g.items) {
      if (!it.ground || it.shadowOwner == static_cast<std::int32_t>(s) || Material::QueueDrawnAfterOpaque(it.queue)) continue;
      const glm::vec3 c0(it.model[0]), c1(it.model[1]), c2(it.model[2]);
      const bool plane = it.mesh == Mesh::Primitive(PrimitiveType::Plane).get();
      const float half = plane ? kPlaneHalfSize : 0.5f;
      const glm::vec2 off(from.x - it.model[3].x, from.z - it.model[3].z);
      if (glm::dot(off, off) > half * half * (glm::dot(c0, c0) + glm::dot(c1, c1) + glm::dot(c2, c2))) continue;
      // Along the ray from + t (0, -1, 0), in the shape's own space, where it is a unit box
      // (or the plane y = 0): t is the same distance in both spaces.
      const glm::mat4 inv = glm::inverse(it.model);
      const glm::vec3 o(inv * glm::vec4(from, 1)), d(inv * glm::vec4(0, -1, 0, 0));
      float enter = 0, leave = height;
      const glm::vec3 lo(-half, plane ? 0 : -half, -half), hi(half, plane ? 0 : half, half);
      bool hit = true;
      for (int a = 0; a < 3 && hit; ++a) {
        if (std::abs(d[a]) < 1e-8f) {
          hit = o[a] >= lo[a] - 1e-5f && o[a] <= hi[a] + 1e-5f;
          continue;
        }
        float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        hit = enter <= leave;
      }
      if (hit && enter > 0 && enter < height) {
        height = enter;
        found = true;
      }
    }
    if (!found) continue;
    const float up = std::clamp((height - kShadowProbeAbove) / std::max(b.maxHeight, 1e-3f), 0.0f, 1.0f);
    if (up >= 1) continue;
    // Smaller and fainter the higher the thing is above its shadow.
    const float radius = b.radius * (1 - 0.5f * up);
    const float alpha = view.shadowStrength * (1 - up);
    const glm::vec3 centre = from - glm::vec3(0, height - kShadowLift, 0);
    bool outside = false;
    for (const auto& p : view.planes)
      if (glm::dot(glm::vec3(p), centre) + p.w < -radius) outside = true;
    if (outside) continue;
    // A centre, an inner ring nearly as dark and an outer ring that fades to nothing: soft
    // edges from vertex colours alone. Faces point up (out of the ground).
    const auto first = static_cast<std::uint32_t>(g.batchVertices.size());
    const float fog = FogAt(view, centre);
    const auto shade = [&](float a) { return Fogged(view, {0, 0, 0, a}, fog); };
    g.batchVertices.push_back({centre, shade(alpha)});
    for (std::uint32_t k = 0; k < kShadowSegments; ++k) {
      const float angle = 2 * glm::pi<float>() * static_cast<float>(k) / static_cast<float>(kShadowSegments);
      const glm::vec3 dir(std::cos(angle), 0, std::sin(angle));
      g.batchVertices.push_back({centre + dir * (radius * kShadowCore), shade(alpha * 0.85f)});
      g.batchVertices.push_back({centre + dir * radius, shade(0)});
    }
    for (std::uint32_t k = 0; k < kShadowSegments; ++k) {
      const std::uint32_t next = (k + 1) % kShadowSegments;
      const std::uint32_t inner = first + 1 + 2 * k, outer = inner + 1, inner2 = first + 1 + 2 * next, outer2 = inner2 + 1;
      g.batchIndices.insert(g.batchIndices.end(), {first, inner2, inner, inner, inner2, outer2, inner, outer2, outer});
    }
  }
  g.shadowIndexCount = g.batchIndices.size() - g.shadowFirstIndex;
}

void RenderSystem::AddSky(const FrameView& view) {
  Gl& g = *_gl;
  g.skyFirstIndex = g.batchIndices.size();
  g.skyIndexCount = 0;
  if (!view.sky) return;
  // Rows of vertices across the screen just inside the far plane (the depth test then keeps
  // the sky to where nothing was drawn), each coloured by how far above the horizon it looks:
  // softly, so that the pale band is wide and the deep colour high up. Below the horizon it is
  // the horizon colour, the fog's, so the far ground melts into the sky. Per vertex, as all
  // the lighting is: a software rasterizer pays per pixel for whatever a shader works out.
  const auto first = static_cast<std::uint32_t>(g.batchVertices.size());
  for (std::uint32_t row = 0; row <= kSkyRows; ++row) {
    const float y = -1 + 2 * static_cast<float>(row) / static_cast<float>(kSkyRows);
    for (const float x : {-1.0f, 1.0f}) {
      const glm::vec4 far = view.invViewProj * glm::vec4(x, y, kSkyDepth, 1);
      const glm::vec3 at = glm::vec3(far) / far.w;
      const float up = std::clamp(glm::normalize(at - view.eye).y, 0.0f, 1.0f);
      g.batchVertices.push_back({at, ToBytes(glm::vec4(glm::mix(view.horizonColor, view.skyColor, std::sqrt(up)), 1))});
    }
  }
  for (std::uint32_t row = 0; row < kSkyRows; ++row) {
    const std::uint32_t v = first + 2 * row;
    g.batchIndices.insert(g.batchIndices.end(), {v, v + 2, v + 1, v + 1, v + 2, v + 3});
  }
  g.skyIndexCount = g.batchIndices.size() - g.skyFirstIndex;
}

void RenderSystem::SubmitScene(const FrameView& view, const FrameLight& sun) {
  Gl& g = *_gl;
  if (!g.instances.empty()) {
    glUseProgram(g.meshProgram);
    glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, &view.viewProj[0][0]);
    glUniform3fv(g.uToLight, 1, &sun.toLight[0]);
    glUniform3fv(g.uLightColor, 1, &sun.color[0]);
    glUniform3fv(g.uAmbient, 1, &sun.ambient[0]);
    glUniform3fv(g.uMeshEye, 1, &view.eye[0]);
    glUniform3fv(g.uMeshRimColor, 1, &view.rimColor[0]);
    glUniform2fv(g.uMeshFog, 1, &view.fog[0]);
    glUniform3fv(g.uMeshFogColor, 1, &view.horizonColor[0]);
    glUniform3fv(g.uMeshViewDir, 1, &view.forward[0]);
  }
  glUseProgram(g.batchProgram);
  glUniformMatrix4fv(g.uBatchViewProj, 1, GL_FALSE, &view.viewProj[0][0]);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Outward cross products are clockwise on screen in this left-handed frame.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  bool blending = false, backgroundDrawn = false;
  GLuint program = g.batchProgram;
  // Once the opaque queues are down: the sky where nothing is, then the shadows on the ground.
  const auto drawBackground = [&] {
    backgroundDrawn = true;
    if (!g.skyIndexCount && !g.shadowIndexCount) return;
    if (program != g.batchProgram) glUseProgram(program = g.batchProgram);
    glBindVertexArray(g.batchVao);
    glDepthMask(GL_FALSE);
    const auto draw = [&](std::size_t firstIndex, std::size_t count) {
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), g.batchIndexType,
                     reinterpret_cast<void*>(firstIndex * IndexSize(g.batchIndexType)));
      ++_stats.drawCalls;
    };
    if (g.skyIndexCount) {
      glDisable(GL_CULL_FACE);
      draw(g.skyFirstIndex, g.skyIndexCount);
      glEnable(GL_CULL_FACE);
    }
    if (g.shadowIndexCount) {
      glEnable(GL_BLEND);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1, -1);
      draw(g.shadowFirstIndex, g.shadowIndexCount);
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_BLEND);
    }
    glDepthMask(GL_TRUE);
  };
  for (const QueueDraws& q : g.queues) {
    const bool after = Material::QueueDrawnAfterOpaque(q.queue);
    if (after && !backgroundDrawn) drawBackground();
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
    for (std::size_t i = q.firstInstanced; i < q.firstInstanced + q.instancedCount; ++i) {
      const InstancedDraw& d = g.instancedDraws[i];
      if (program != g.meshProgram) glUseProgram(program = g.meshProgram);
      Gl::GpuMesh& gm = g.Upload(g.keep[d.meshSlot]);
      glBindVertexArray(gm.vao);
      g.PointInstances(d.first);
      glDrawElementsInstanced(GL_TRIANGLES, gm.count, gm.indexType, nullptr, static_cast<GLsizei>(d.count));
      _stats.triangles += static_cast<std::size_t>(gm.count / 3) * d.count;
      _stats.submittedTriangles += static_cast<std::size_t>(gm.count / 3) * d.count;
      ++_stats.drawCalls;
    }
  }
  if (!backgroundDrawn) drawBackground();
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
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
