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
  // Faceted: every face lit as one (low-poly characters), rounded primitives at their coarser
  // levels of detail.
  bool flat = false;
  // How strongly the edges turned away from the eye catch the rim light, 0 to 1: keeps a
  // figure readable against a background of its own colour.
  float rim = 0;

  // The first queue drawn after the opaque ones, with blending and no depth writes.
  static constexpr std::int32_t kFirstQueueAfterOpaque = 2500;
  static constexpr bool QueueDrawnAfterOpaque(std::int32_t queue) { return queue >= kFirstQueueAfterOpaque; }
  bool DrawnAfterOpaque() const { return QueueDrawnAfterOpaque(renderQueue); }

  static void Describe(TypeBuilder<Material>& t) {
    t.Field("color", &Material::color)
        .Field("unlit", &Material::unlit)
        .Field("renderQueue", &Material::renderQueue)
        .Field("flat", &Material::flat)
        .Field("rim", &Material::rim);
  }
};

}  // namespace engine
