#pragma once
// The bright dot where the laser meets what it hits: a child of the beam at its far end. The
// beam is stretched along its length and thickened, so the dot undoes its parents' scale each
// frame and keeps its own size in the world.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class LaserDot : public engine::Component {
 public:
  float size = 0.09f;  // across, in world units

  void OnAfterFrame() override;

  static void Describe(engine::TypeBuilder<LaserDot>& t) { t.Field("size", &LaserDot::size); }
};
