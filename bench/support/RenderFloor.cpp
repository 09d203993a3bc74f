/*
 * Turns one view of a world into a flat list of clip-space triangles and times how long plain GL
 * takes to draw it. CaptureFloor does the scene work on the CPU: it culls, picks detail levels,
 * sorts and drops back faces, then appends the user interface's quads after the mesh triangles.
 * FloorLoop::Open uploads that list into a context of its own and sets the state that stays fixed;
 * MedianFrameMs and Picture then replay it through Gl::Draw, so they need an Open that succeeded.
 * The mesh indices have to come first, because the split between the two draws is worked out from
 * the triangle count alone.
 */
#include "bench/support/RenderFloor.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace bench {

namespace {

using namespace engine;

// The size of the renderer's label texture: the floor samples one as large.
constexpr int kTextureSize = 1024;
// A texel of full coverage for the meshes, in the texture's top-left corner.
const glm::vec2 kSolidUv(0.5f / kTextureSize, 0.5f / kTextureSize);

glm::u8vec4 ToBytes(glm::vec4 c) { return glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Walks the tree depth first. An object that is not active itself ends the walk there, so its
// whole subtree is left out without asking the children.
void CollectRenderers(GameObject& g, std::vector<MeshRenderer*>& out) {
  if (!g.ActiveSelf()) return;
  for (MeshRenderer* r : g.GetComponents<MeshRenderer>())
    if (r->IsActiveAndEnabled()) out.push_back(r);
  for (Transform* c : g.transform().Children()) CollectRenderers(c->gameObject(), out);
}

// One mesh that passed culling, held until the sort. The depth is the squared distance from the
// eye to the model's origin, which orders the same as the distance and needs no root.
struct Item {
  std::int32_t queue;
  float depth;
  std::shared_ptr<Mesh> mesh;
  glm::mat4 model;
  glm::vec4 color;
};

// Without a main camera the scene keeps its default clear colour and gets no triangles.
void CaptureMeshes(World& world, glm::ivec2 viewport, FloorScene& out) {
  Camera* cam = Camera::Main(world);
  if (!cam) return;
  out.clearColor = cam->backgroundColor;
  const float aspect = static_cast<float>(viewport.x) / static_cast<float>(std::max(viewport.y, 1));
  const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
  const glm::vec3 eye = cam->transform().Position();
  glm::vec4 planes[6];
  // A point is in view when -w <= x <= w, and likewise for y and z, so each row of the matrix
  // added to and taken from the w row gives two planes whose inside is positive. glm stores
  // columns, hence the row is gathered with the second index fixed.
  for (int i = 0; i < 3; ++i) {
    const glm::vec4 r(viewProj[0][i], viewProj[1][i], viewProj[2][i], viewProj[3][i]);
    const glm::vec4 w(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
    planes[2 * i] = w + r;
    planes[2 * i + 1] = w - r;
  }
  // With normals of unit length the plane test yields a distance in world units, which can be
  // compared with a radius.
  for (auto& p : planes) p /= glm::length(glm::vec3(p));
  // Pixels that one world unit covers at distance 1: a viewport 960 high with a 60 degree field of
  // view gives 480 / tan(30 degrees), about 831.
  const float pixelsPerUnit = static_cast<float>(viewport.y) * 0.5f / std::tan(glm::radians(cam->fieldOfView) * 0.5f);

  std::vector<MeshRenderer*> renderers;
  for (GameObject* root : world.RootObjects()) CollectRenderers(*root, renderers);
  std::vector<Item> items;
  for (MeshRenderer* r : renderers) {
    std::shared_ptr<Mesh> mesh = r->DrawnMesh();
    if (!mesh || mesh->indices.empty()) continue;
    static const Material kDefault;
    const Material* mat = r->SharedMaterial() ? r->SharedMaterial().get() : &kDefault;
    const glm::mat4 model = r->transform().LocalToWorldMatrix();
    const glm::mat3 m3(model);
    // A transform that flattens the mesh to practically no volume is skipped.
    if (std::abs(glm::determinant(m3)) < 1e-12f) continue;
    const glm::vec3 centre(model[3]);
    // The largest axis scale, so that the bounding sphere still covers a mesh stretched unevenly.
    const float scale = std::max({glm::length(m3[0]), glm::length(m3[1]), glm::length(m3[2])});
    const float radius = mesh->BoundingRadius() * scale;
    // Dropped only when the sphere lies wholly behind one plane; a mesh that touches the edge of
    // the view stays.
    if (std::any_of(std::begin(planes), std::end(planes),
                    [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), centre) + p.w < -radius; }))
      continue;
    // Only built-in primitives change detail; a custom mesh is drawn as it is. At 831 pixels per
    // unit and a scale of 1, distance 9 gives 92 pixels and level 0, distance 10 gives 83 and
    // level 1, distance 30 gives 28 and level 2. The near clip distance bounds the divisor when
    // the eye is very close to the centre.
    if (r->Primitive() != PrimitiveType::None && !r->CustomMesh()) {
      const float round = std::max(glm::length(m3[0]), glm::length(m3[2]));
      const float px = round * pixelsPerUnit / std::max(glm::length(centre - eye), cam->nearClip);
      mesh = Mesh::Primitive(r->Primitive(), px >= 90 ? 0 : px >= 35 ? 1 : 2);
    }
    const glm::vec3 toEye = centre - eye;
    items.push_back({mat->renderQueue, glm::dot(toEye, toEye), std::move(mesh), model, mat->color});
  }
  // Lower queues go first. Below 2500 the nearest comes first, so the depth test can reject what
  // lies behind it; from 2500 up the farthest does. The stable sort keeps the order of the scene
  // between equals.
  std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
    if (x.queue != y.queue) return x.queue < y.queue;
    return x.queue >= 2500 ? x.depth > y.depth : x.depth < y.depth;
  });
  // Both buffers are reused from mesh to mesh to save allocations; each mesh sizes and refills
  // them before reading.
  std::vector<glm::vec3> world3;
  std::vector<std::uint32_t> remap;
  for (const Item& it : items) {
    const Mesh& m = *it.mesh;
    world3.resize(m.vertices.size());
    for (std::size_t i = 0; i < m.vertices.size(); ++i) world3[i] = glm::vec3(it.model * glm::vec4(m.vertices[i].position, 1.0f));
    // Maps a mesh's vertex to its place in the output, with ~0u for not yet written. A vertex is
    // written when the first kept triangle needs it, so those used only by dropped faces are never
    // uploaded.
    remap.assign(m.vertices.size(), ~0u);
    // A flat shade of the colour: what the pixels cost does not depend on it.
    const glm::u8vec4 color = ToBytes(glm::vec4(glm::vec3(it.color) * 0.85f, it.color.a));
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
      const glm::vec3 p0 = world3[i0], p1 = world3[i1], p2 = world3[i2];
      // The cross product is the face's normal for counter-clockwise corners in world space. Zero
      // is dropped too, which removes edge-on and degenerate triangles.
      if (glm::dot(glm::cross(p1 - p0, p2 - p0), eye - p0) <= 0) continue;
      for (std::uint32_t i : {i0, i1, i2}) {
        if (remap[i] == ~0u) {
          remap[i] = static_cast<std::uint32_t>(out.vertices.size());
          out.vertices.push_back({viewProj * glm::vec4(world3[i], 1.0f), color, kSolidUv});
        }
        out.indices.push_back(remap[i]);
      }
      // Counts kept triangles only; Open multiplies it by three to find where the quads' indices
      // begin.
      ++out.meshTriangles;
    }
  }
}

// Images and labels as quads over the meshes, each label's glyph bounds sampling its
// own place in the texture, as the renderer's label cache does.
void CaptureUi(World& world, const Font* font, FloorScene& out) {
  UiSystem* ui = world.GetSystem<UiSystem>();
  if (!ui) return;
  ui->UpdateLayout(world);
  const glm::vec2 screen = ui->ScreenSize();
  glm::ivec2 shelf(0, 1);  // row 0 holds the solid texel
  int shelfHeight = 1;
  // Takes the lower corner a and the upper corner b in screen units with y up. The texture's v
  // runs the other way, so the bottom edge gets uvb.y and the top edge uva.y. On a screen 540
  // wide, x = 270 maps to clip 0.
  auto quad = [&](glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 c) {
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    const glm::u8vec4 color = ToBytes(c);
    auto clip = [&](glm::vec2 p) { return glm::vec4(p / screen * 2.0f - 1.0f, 0, 1); };
    out.vertices.push_back({clip({a.x, a.y}), color, {uva.x, uvb.y}});
    out.vertices.push_back({clip({b.x, a.y}), color, {uvb.x, uvb.y}});
    out.vertices.push_back({clip({b.x, b.y}), color, {uvb.x, uva.y}});
    out.vertices.push_back({clip({a.x, b.y}), color, {uva.x, uva.y}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(base + i);
    ++out.uiQuads;
  };
  std::vector<GlyphQuad> glyphs;
  for (const UiDrawItem& it : ui->DrawList(world)) {
    if (it.clip.size.x <= 0 || it.clip.size.y <= 0) continue;
    // The intersection decides whether an item shows at all. An image is cut down to it, while a
    // label's quad spans the bounds of its glyphs.
    const UiRect r = it.rect.Intersect(it.clip);
    if (r.size.x <= 0 || r.size.y <= 0) continue;
    if (auto* img = dynamic_cast<Image*>(it.graphic)) {
      quad(r.min, r.Max(), kSolidUv, kSolidUv, img->DrawColor());
    } else if (auto* text = dynamic_cast<TextLabel*>(it.graphic); text && font && !text->Text().empty()) {
      glyphs.clear();
      font->Layout(text->Text(), static_cast<float>(text->FontSize()) * it.scale, it.rect, text->Alignment(), text->Wrap(), glyphs);
      if (glyphs.empty()) continue;
      glm::vec2 lo = glyphs[0].min, hi = glyphs[0].max;
      for (const GlyphQuad& q : glyphs) lo = glm::min(lo, q.min), hi = glm::max(hi, q.max);
      const glm::ivec2 size(glm::ceil(hi - lo));
      // Labels fill a row from the left until one no longer fits: at x = 1000 a label 100 wide
      // would end at 1100, past 1024, so it starts a new row below the tallest label of the last
      // one.
      if (shelf.x + size.x > kTextureSize) shelf = {0, shelf.y + shelfHeight}, shelfHeight = 0;
      // Once the rows run past the bottom, labels are held at the lower edge and share texels.
      // That does no harm, as no glyphs are written there: only the place and amount of sampling
      // matter.
      const glm::vec2 at(shelf.x, std::min(shelf.y, kTextureSize - size.y));
      quad(lo, hi, at / float(kTextureSize), (at + glm::vec2(size)) / float(kTextureSize), text->DrawColor());
      shelf.x += size.x;
      shelfHeight = std::max(shelfHeight, size.y);
    }
  }
}

// The locations are fixed because Open sets the attribute pointers by these numbers, and one
// vertex array serves both programs.
const char* kVs = R"(#version 300 es
layout(location = 0) in vec4 aClip;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
out vec4 vColor;
out highp vec2 vUv;
void main() {
  gl_Position = aClip;
  vColor = aColor;
  vUv = aUv;
}
)";

const char* kMeshFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in highp vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = vColor;
}
)";

// The texture reads as white with coverage in alpha, so the product keeps the vertex colour and
// scales only its alpha. Images sample the solid texel and come out in their own colour.
const char* kQuadFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in highp vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uTex, vUv);
}
)";

// Throws with the driver's log when compiling fails; Open catches it and hands the text to its
// caller.
GLuint Compile(GLenum kind, const char* src) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw std::runtime_error(std::string("the floor's shader does not compile: ") + log);
  }
  return s;
}

// Deleting the shaders here only marks them: GL keeps them while they are attached and frees them
// with the program.
GLuint Link(const char* vsSource, const char* fsSource) {
  const GLuint p = glCreateProgram();
  const GLuint vs = Compile(GL_VERTEX_SHADER, vsSource), fs = Compile(GL_FRAGMENT_SHADER, fsSource);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return p;
}

}  // namespace

// The meshes must be captured before the user interface, since Open takes the front of the index
// list as the meshes'. A null font leaves the labels out.
FloorScene CaptureFloor(World& world, glm::ivec2 viewport, const Font* font) {
  FloorScene out;
  out.viewport = viewport;
  CaptureMeshes(world, viewport, out);
  CaptureUi(world, font, out);
  return out;
}

// Handles start at zero, which GL's delete calls ignore, so the destructor can also clean up after
// an Open that stopped halfway.
struct FloorLoop::Gl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_Window* previousWindow = nullptr;
  SDL_GLContext previousContext = nullptr;
  GLuint meshProgram = 0, quadProgram = 0, vao = 0, vbo = 0, ibo = 0, texture = 0;
  GLsizei meshCount = 0, quadCount = 0;
  GLenum indexType = GL_UNSIGNED_INT;
  std::size_t indexSize = sizeof(std::uint32_t);
  glm::ivec2 viewport{0};
  glm::vec4 clear{0};

  void Draw() const;
  // Does nothing when no window was current at the time of Open.
  void Restore() const {
    if (previousWindow) SDL_GL_MakeCurrent(previousWindow, previousContext);
  }
};

// Defined here, where Gl is a complete type, as the unique_ptr member requires.
FloorLoop::FloorLoop() = default;

bool FloorLoop::Open(const FloorScene& scene, std::string& error) {
  _gl = std::make_unique<Gl>();
  Gl& g = *_gl;
  // Noted before the new context is created, because creating one makes it current.
  g.previousWindow = SDL_GL_GetCurrentWindow();
  g.previousContext = SDL_GL_GetCurrentContext();
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  g.window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scene.viewport.x, scene.viewport.y,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (g.window) g.context = SDL_GL_CreateContext(g.window);
  if (!g.context) {
    error = std::string("no GL ES 3.0 context for the floor: ") + SDL_GetError();
    g.Restore();
    return false;
  }
  SDL_GL_MakeCurrent(g.window, g.context);
  // No waiting for the display's refresh, which would otherwise set the frame time.
  SDL_GL_SetSwapInterval(0);
  g.viewport = scene.viewport;
  g.clear = scene.clearColor;
  try {
    g.meshProgram = Link(kVs, kMeshFs);
    g.quadProgram = Link(kVs, kQuadFs);
  } catch (const std::exception& e) {
    error = e.what();
    g.Restore();
    return false;
  }
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(FloorVertex)), scene.vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(offsetof(FloorVertex, clip)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(FloorVertex),
                        reinterpret_cast<void*>(offsetof(FloorVertex, color)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(FloorVertex), reinterpret_cast<void*>(offsetof(FloorVertex, uv)));
  glGenBuffers(1, &g.ibo);
  // The vertex array records this binding along with the attribute pointers. It stays bound in
  // this private context, so Draw binds no buffers.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  // 16-bit indices where they reach every vertex, as the renderer sends them.
  if (scene.vertices.size() <= 0xFFFF) {
    // With at most 65535 vertices the highest index is 65534, so the narrowing loses nothing.
    const std::vector<std::uint16_t> shorts(scene.indices.begin(), scene.indices.end());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * sizeof(std::uint16_t)), shorts.data(),
                 GL_STATIC_DRAW);
    g.indexType = GL_UNSIGNED_SHORT;
    g.indexSize = sizeof(std::uint16_t);
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(scene.indices.size() * sizeof(std::uint32_t)),
                 scene.indices.data(), GL_STATIC_DRAW);
  }
  // For 100 mesh triangles and 5 quads the list holds 330 indices: 300 for the first draw and 30
  // for the second.
  g.meshCount = static_cast<GLsizei>(scene.meshTriangles * 3);
  g.quadCount = static_cast<GLsizei>(scene.indices.size()) - g.meshCount;
  // A coverage texture like the renderer's label cache: one byte a texel, read as white with
  // the coverage as alpha, sampled at whole texels.
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(kTextureSize) * kTextureSize);
  // Keeps bits 24 to 31 of the product, so the coverage varies from texel to texel: 0, 158, 60 and
  // so on.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  // The texel that kSolidUv points at the centre of; it must be full or every image would turn
  // transparent.
  texels[0] = 255;
  glGenTextures(1, &g.texture);
  glBindTexture(GL_TEXTURE_2D, g.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kTextureSize, kTextureSize, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
  // The default minifying filter expects mipmaps, and without them this texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  glUseProgram(g.quadProgram);
  glUniform1i(glGetUniformLocation(g.quadProgram, "uTex"), 0);
  // Set once, since nothing else draws in this context; Draw only switches the depth test and
  // blending on and off.
  glDepthFunc(GL_LEQUAL);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, g.viewport.x, g.viewport.y);
  g.Restore();
  return true;
}

FloorLoop::~FloorLoop() {
  if (!_gl) return;
  Gl& g = *_gl;
  if (g.context) {
    // GL objects can only be deleted with their own context current. The earlier one is restored
    // before this context is destroyed.
    SDL_GL_MakeCurrent(g.window, g.context);
    glDeleteTextures(1, &g.texture);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteVertexArrays(1, &g.vao);
    glDeleteProgram(g.meshProgram);
    glDeleteProgram(g.quadProgram);
    g.Restore();
    SDL_GL_DeleteContext(g.context);
  }
  if (g.window) SDL_DestroyWindow(g.window);
  g.Restore();
}

void FloorLoop::Gl::Draw() const {
  SDL_Event e;
  // Empties SDL's event queue and discards what it held. The queue belongs to the whole process,
  // not to this window.
  while (SDL_PollEvent(&e)) {
  }
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(meshProgram);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDrawElements(GL_TRIANGLES, meshCount, indexType, nullptr);
  if (quadCount == 0) return;
  glUseProgram(quadProgram);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // The last argument is an offset in bytes: 300 mesh indices of 2 bytes put the quads at 600.
  glDrawElements(GL_TRIANGLES, quadCount, indexType, reinterpret_cast<void*>(static_cast<std::size_t>(meshCount) * indexSize));
}

PixelImage FloorLoop::Picture() {
  Gl& g = *_gl;
  SDL_GL_MakeCurrent(g.window, g.context);
  g.Draw();
  PixelImage img;
  img.width = g.viewport.x;
  img.height = g.viewport.y;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Read before the swap, after which the back buffer's contents are undefined.
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  img.rgba.resize(raw.size());
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  // GL returns the bottom row first and the image wants the top one: at a height of 960, row 0 is
  // copied from row 959.
  for (std::size_t y = 0; y < static_cast<std::size_t>(img.height); ++y)
    std::copy_n(&raw[(static_cast<std::size_t>(img.height) - 1 - y) * row], row, &img.rgba[y * row]);
  // Meshes write their colour's alpha unblended, so it is forced to opaque for the picture.
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  SDL_GL_SwapWindow(g.window);
  g.Restore();
  return img;
}

// Needs at least one frame, as the middle element is read without a check.
double FloorLoop::MedianFrameMs(int frames) {
  Gl& g = *_gl;
  SDL_GL_MakeCurrent(g.window, g.context);
  auto frame = [&] {
    g.Draw();
    SDL_GL_SwapWindow(g.window);
    // Waits until the GPU is done; without it the clock would mostly measure the handing over of
    // commands.
    glFinish();
  };
  // Thirty untimed frames let the driver settle before the measuring starts.
  for (int i = 0; i < 30; ++i) frame();
  std::vector<double> ms(static_cast<std::size_t>(frames));
  for (double& m : ms) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  std::nth_element(ms.begin(), ms.begin() + frames / 2, ms.end());
  g.Restore();
  return ms[static_cast<std::size_t>(frames / 2)];
}

}  // namespace bench
