#pragma once
// Shows the sample's points so far in the text label on its object.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace TavrinDemo {

namespace Signals::InGame {
class ScoreIncreasedSignal;
}

class ScoreView : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void OnScoreIncreased(const Signals::InGame::ScoreIncreasedSignal& signal);

  static void Describe(engine::TypeBuilder<ScoreView>&) {}

 protected:
  void OnCreate() override;

 private:
  void Show();

  engine::di::SignalBus* _bus = nullptr;
  std::int32_t _score = 0;
};

}  // namespace TavrinDemo
