#pragma once
// Opens the main menu and asks for the terms-of-service consent when the start scene runs.

#include "engine/core/Component.h"
#include "engine/di/Container.h"

namespace TavrinDemo {

class Startup : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;

 protected:
  void OnFirstFrame() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo
