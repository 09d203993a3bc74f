#pragma once
// Draws its mesh after the transparent geometry (render queue 3002), on its own material
// copy so that other users of the shared material keep theirs.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class MaskObject : public engine::Component {
 public:
  static constexpr int kRenderQueue = 3002;
  static void Describe(engine::TypeBuilder<MaskObject>&) {}

 protected:
  void OnFirstFrame() override;
};
