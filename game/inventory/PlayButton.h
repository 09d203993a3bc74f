#pragma once
// A play control: its button starts the run of the loaded level.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace engine {
class Button;
}

class PlayButton : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;

  static void Describe(engine::TypeBuilder<PlayButton>&) {}

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void OnClick();

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<engine::Button> _button;
};
