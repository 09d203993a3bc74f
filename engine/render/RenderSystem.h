#pragma once
// The GL renderer as a world system: at the render step it clears, draws every live mesh
// renderer (opaque first, front to back, then the sky and the blob shadows of the scene's
// Atmosphere, then queues from 2500 up in order, back to front within each; small meshes
// merged on the CPU into one draw per queue, large ones instanced), then the user interface
// on top. It needs a current GL ES 3.0 (or desktop 3.3 core) context
// when created; headless runs never create one. GL stays inside this module's sources.

#include <array>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/render/Png.h"

namespace engine {

class Atmosphere;
class Camera;
class Font;
class Light;
class TextLabel;
class UiSystem;
struct FogCorner;
struct FrameLight;
struct FrameView;
struct UiDrawItem;

struct RenderStats {
  std::size_t objects = 0, culled = 0, triangles = 0, drawCalls = 0, uiQuads = 0;
  // Of `triangles` (those of the meshes drawn), the ones sent to GL: faces turned away from
  // the eye are dropped first where meshes are merged on the CPU.
  std::size_t submittedTriangles = 0;
};

class RenderSystem : public System {
 public:
  // Loads the font from <assetsDir>/fonts (or the system path); a missing font is logged and
  // text is skipped.
  explicit RenderSystem(std::string assetsDir);
  ~RenderSystem() override;

  void SetViewportSize(glm::ivec2 size) { _viewport = size; }
  glm::ivec2 ViewportSize() const { return _viewport; }
  // Draw only the clear (the empty-frame reference of the benchmark).
  void SetClearOnly(bool v) { _clearOnly = v; }
  // Draw nothing at all: for frames that are never shown (a bot that steps several frames for
  // each one the display shows).
  void SetSkipDrawing(bool v) { _skipDrawing = v; }

  void OnRender(World& world) override;
  // The pixels of the frame just drawn (call before the swap).
  PixelImage ReadPixels() const;
  // Waits until GL has finished drawing (benchmarks time whole frames with it).
  void Finish() const;
  const RenderStats& Stats() const { return _stats; }
  const Font* GetFont() const { return _font.get(); }

 private:
  // The frame's phases, in order (RenderInterface.cpp holds the interface's).
  void Clear(const Camera* cam);
  FrameView MakeView(const Camera& cam, const Atmosphere* atmosphere) const;
  static FrameLight MakeLight(const Light* light);
  // Finds the camera, the sun, the atmosphere, the blob shadows and the live mesh renderers
  // in one walk of the scene.
  void FindCameraLightAndRenderers(World& world, Camera*& cam, Light*& light, Atmosphere*& atmosphere);
  void CollectAndCull(const FrameView& view);
  void BatchSmallMeshes(const FrameView& view, const FrameLight& sun);
  // A merged face that runs into the fog, cut where the fog begins and ends.
  void AddFogCutTriangle(const FrameView& view, const std::array<FogCorner, 3>& corners);
  void AddBlobShadows(const FrameView& view);
  void AddSky(const FrameView& view);
  void SubmitScene(const FrameView& view, const FrameLight& sun);
  void BuildInterface(World& world, UiSystem& ui);
  void AddLabel(const TextLabel& text, const UiDrawItem& it);
  void SubmitInterface(const UiSystem& ui);

  struct Gl;
  std::unique_ptr<Gl> _gl;
  std::unique_ptr<Font> _font;
  std::string _assetsDir;
  bool _skipDrawing = false;
  glm::ivec2 _viewport{540, 960};
  bool _clearOnly = false;
  RenderStats _stats;
};

}  // namespace engine
