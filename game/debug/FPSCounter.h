#pragma once
// The frame-rate label of the testers' tools: measured every frame, shown four times a
// second of game time (so it stands still while time is stopped).

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace engine {
class TextLabel;
}

class FPSCounter : public engine::Component {
 public:
  static constexpr const char* kSuffix = " FPS";

  std::int32_t AvgFrameRate() const { return _avgFrameRate; }

  static void Describe(engine::TypeBuilder<FPSCounter>&) {}

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  engine::Routine RefreshingCounterRoutine();

  engine::Handle<engine::TextLabel> _counterText;
  std::int32_t _avgFrameRate = 0;
};
