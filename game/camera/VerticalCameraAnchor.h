#pragma once
// The point the vertical camera view looks at. Its following of the runner comes with the
// rest of the camera.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class VerticalCameraAnchor : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<VerticalCameraAnchor>&) {}
};
