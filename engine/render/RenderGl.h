#pragma once
// The renderer's GL state and per-frame scratch, shared by its scene half (RenderSystem.cpp)
// and its interface half (RenderInterface.cpp). Internal to engine/render.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Font.h"
#include "engine/render/GlApi.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace engine {

class BlobShadow;
class MeshRenderer;

// What the camera sees this frame.
struct FrameView {
  glm::mat4 viewProj;
  glm::vec3 eye, forward;
  glm::vec4 planes[6];  // frustum planes, inside where dot(n, p) + d >= 0
  float pixelsPerUnit;  // pixels per unit of size at distance 1
  float nearClip;
  // The atmosphere's: the sky (none without an atmosphere: the clear colour shows), the fog
  // (start, 1 / length; none is an amount that stays 0), the rim light and the shadows.
  bool sky;
  glm::mat4 invViewProj;
  glm::vec3 skyColor, horizonColor;
  glm::vec2 fog;
  glm::vec3 rimColor;
  float shadowStrength;
};

// The sun of the frame, or the stand-in light when the scene has none.
struct FrameLight {
  glm::vec3 toLight, color, ambient;
};

struct Instance {
  glm::mat4 model;
  glm::vec3 n0, n1, n2;
  glm::vec4 color;
  float unlit;
  float rim;
};

struct BatchVertex {
  glm::vec3 pos;
  glm::u8vec4 color;
};

// One object to draw this frame.
struct DrawItem {
  std::int32_t queue;
  float depth;             // squared distance from the eye
  std::uint32_t order;     // collection order: ties keep it
  std::uint32_t meshSlot;  // in Gl::keep
  const Mesh* mesh;
  glm::mat4 model;
  glm::mat3 normalMatrix;
  glm::vec4 color;
  bool unlit;
  bool flat;
  bool ground;  // the top of a box or a plane: shadows fall on it
  float rim;
  std::int32_t shadowOwner;  // the blob shadow whose figure this belongs to, or -1
};

// Per queue: one draw of the merged small meshes, then one instanced draw per large mesh.
struct InstancedDraw {
  std::uint32_t meshSlot;
  std::size_t first, count;
};
struct QueueDraws {
  std::int32_t queue;
  std::size_t firstIndex, indexCount;
  std::size_t firstInstanced, instancedCount;  // in Gl::instancedDraws
};

// A corner of a merged face, before the fog is mixed in.
struct FogCorner {
  glm::vec3 pos;
  glm::vec4 color;
  float fog;
};

struct UiVertex {
  glm::vec2 pos, uv;
  glm::vec4 color;
};
struct UiBatch {
  GLuint tex;
  UiRect clip;
  std::size_t first, count;
  bool coverage;  // tex holds text coverage in its red channel
};

// Labels drawn once into a shared texture and then shown as one quad each: a software
// renderer pays per triangle, and a label is two triangles instead of two per glyph.
inline constexpr int kTextCacheWidth = 1024, kTextCacheHeight = 1024;

GLuint MakeTexture(int w, int h, GLenum internal, GLenum format, const void* data, bool mipmaps);
// Indices as 16-bit values when every vertex is within their reach (the cheaper format on
// phones' GPUs), otherwise as 32-bit ones. Returns GL's type; `shorts` holds the converted
// copy, which stays valid until the next call.
GLenum PackIndices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount, std::vector<std::uint16_t>& shorts,
                   const void*& data, std::size_t& bytes);
// Streams `bytes` into the start of a buffer that only grows.
void UploadStream(GLenum target, GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes);

struct RenderSystem::Gl {
  const GlBackend* backend = nullptr;
  GLuint meshProgram = 0, batchProgram = 0, uiProgram = 0;
  GLint uViewProj = -1, uToLight = -1, uLightColor = -1, uAmbient = -1, uBatchViewProj = -1, uScreen = -1, uTex = -1;
  GLint uCoverage = -1;
  GLint uMeshEye = -1, uMeshRimColor = -1, uMeshFog = -1, uMeshFogColor = -1;
  GLint uMeshViewDir = -1;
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

  // --- per-frame scratch of the scene, kept so that a steady frame allocates nothing -------
  std::vector<GameObject*> roots;
  std::vector<MeshRenderer*> renderers;
  std::vector<std::int32_t> rendererShadow;  // of each renderer: its figure's shadow, or -1
  std::vector<BlobShadow*> shadows;
  std::size_t shadowFirstIndex = 0, shadowIndexCount = 0;  // the shadows' range of the merged stream
  std::size_t skyFirstIndex = 0, skyIndexCount = 0;        // and the sky's
  std::vector<std::shared_ptr<Mesh>> keep;                 // what the frame draws stays alive until drawn
  std::vector<DrawItem> items;
  std::vector<QueueDraws> queues;
  std::vector<InstancedDraw> instancedDraws;
  std::vector<std::uint32_t> large;  // items of the queue being batched, instanced by mesh
  std::vector<BatchVertex> batchVertices;
  std::vector<std::uint32_t> batchIndices;
  std::vector<glm::vec3> worldPos;   // of one mesh being merged
  std::vector<float> worldFog;       // how far into the fog each of its vertices is
  std::vector<std::uint32_t> remap;  // its vertex indices in the merged stream
  std::vector<Instance> instances;

  // --- the interface ---------------------------------------------------------------------
  GLuint uiVao = 0, uiVbo = 0;
  std::size_t uiCapacity = 0;
  GLuint white = 0;
  std::unordered_map<int, GLuint> fontTextures;     // by pixel size
  std::unordered_map<std::string, GLuint> sprites;  // 0: could not load
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;
  std::vector<GlyphQuad> glyphs;
  struct CachedText {
    glm::ivec2 at, size;  // in the text cache texture
  };
  GLuint textCache = 0;
  std::unordered_map<std::string, CachedText> texts;  // by glyph layout
  glm::ivec2 shelf{0, 0};                             // where the next label goes
  int shelfHeight = 0;
  bool textCacheFull = false;
  std::string textKey;
  std::vector<std::uint8_t> textPixels;

  GpuMesh& Upload(const std::shared_ptr<Mesh>& m);
  void PointInstances(std::size_t first);

  // The region of the text cache that holds these glyphs (laid out at whole pixels from
  // `origin`, the top left of their bounds), drawn there first if new; null when it cannot
  // (no room left this frame: the caller draws the glyphs themselves).
  const CachedText* Text(const FontAtlas& atlas, const std::vector<GlyphQuad>& quads, glm::ivec2 origin, glm::ivec2 size);
  GLuint FontTexture(const FontAtlas& a);
  GLuint Sprite(const std::string& assetsDir, const std::string& path);
  // One more quad of the interface, in the batch of its texture and clip. A `coverage` texture
  // (the font atlases and the text cache: one byte a texel) is drawn as white with that byte as alpha.
  void Quad(GLuint tex, const UiRect& clip, glm::vec2 a, glm::vec2 b, glm::vec2 uva, glm::vec2 uvb, glm::vec4 c,
            bool coverage = false);
};

}  // namespace engine
