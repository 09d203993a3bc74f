#pragma once
// A colour material: lit by the scene's directional light, or unlit (the laser beam).
// Render queues follow the usual bands: below 2500 opaque, from 2500 on drawn afterwards in
// ascending order with blending (3000 transparent, 3002 a mask drawn after it).

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Reflection.h"

namespace engine {

struct Material {
  static constexpr std::int32_t kGeometryQueue = 2000;
  static constexpr std::int32_t kTransparentQueue = 3000;

  glm::vec4 color{1, 1, 1, 1};
  bool unlit = false;
  std::int32_t renderQueue = kGeometryQueue;

  // The first queue drawn after the opaque ones, with blending and no depth writes.
  static constexpr std::int32_t kFirstQueueAfterOpaque = 2500;
  static constexpr bool QueueDrawnAfterOpaque(std::int32_t queue) { return queue >= kFirstQueueAfterOpaque; }
  bool DrawnAfterOpaque() const { return QueueDrawnAfterOpaque(renderQueue); }

  static void Describe(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color).Field("unlit", &Material::unlit).Field("renderQueue", &Material::renderQueue);
  }
};

}  // namespace engine
