#pragma once
// Runs the game at 60 frames per second without vertical sync (outside the editor).

#include "engine/core/Component.h"

class TargetFramerate : public engine::Component {
 public:
  static constexpr int kFrameRate = 60;

 protected:
  void OnCreate() override;
};
