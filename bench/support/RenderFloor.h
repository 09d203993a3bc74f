#pragma once
// The driver's floor under a frame of ours: what the renderer sends GL for a world's view (the
// visible meshes at the level of detail it draws them, the faces turned to the eye, the quads of
// the user interface with their texture), captured once on the CPU and then drawn by a bare GL
// loop, on a window and context of its own, with no engine around it: one draw of all the
// meshes (opaque, depth-tested, a colour per vertex, as the renderer's merged meshes are) and
// one of all the quads (textured and blended). Both in one draw would blend and sample a
// texture on every pixel of the meshes too, which the renderer never does: on a screen full of
// walls that is slower than our own frame, no floor. Our frame over the floor's is what our own
// code and our way of feeding GL cost on top of the pixels and triangles themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Png.h"

namespace engine {
class Font;
class World;
}  // namespace engine

namespace bench {

struct FloorVertex {
  glm::vec4 clip;  // already through the camera: the floor's shader passes it on
  glm::u8vec4 color;
  glm::vec2 uv;
};

struct FloorScene {
  glm::ivec2 viewport{540, 960};
  glm::vec4 clearColor{0, 0, 0, 1};
  std::vector<FloorVertex> vertices;
  std::vector<std::uint32_t> indices;  // the meshes' triangles, then the quads'
  std::size_t meshTriangles = 0, uiQuads = 0;
};

// What the world's main camera shows, as the renderer draws it: meshes outside the view left
// out, rounded primitives at the level of detail their size on screen picks, faces turned away
// dropped, opaque meshes front to back, then the user interface's images and text quads.
FloorScene CaptureFloor(engine::World& world, glm::ivec2 viewport, const engine::Font* font);

// The bare loop: its own hidden SDL window and GL context beside the engine's (whose context
// is current again after every call).
class FloorLoop {
 public:
  FloorLoop();
  FloorLoop(const FloorLoop&) = delete;
  FloorLoop& operator=(const FloorLoop&) = delete;
  // Uploads the scene once; false (with the reason) when no context could be made.
  bool Open(const FloorScene& scene, std::string& error);
  ~FloorLoop();
  // Median milliseconds of `frames` frames of clear, the two draws, swap and finish.
  double MedianFrameMs(int frames);
  // One more frame, read back: to see that the floor draws what the renderer does.
  engine::PixelImage Picture();

 private:
  struct Gl;
  std::unique_ptr<Gl> _gl;
};

}  // namespace bench
