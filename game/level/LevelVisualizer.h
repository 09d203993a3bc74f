#pragma once
// The on-screen level counter: "LEVEL n", where n is the number of completed levels, updated
// whenever a level is (re)loaded; through the localisation table when the object has a
// Localizable (key "level").

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace engine {
class TextLabel;
}
class LevelLoadedSignal;
class LevelManager;

class LevelVisualizer : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kLevelText = "LEVEL {0}";

  void Inject(engine::di::Container& container) override;
  void LevelNumberChangeHandler(const LevelLoadedSignal& signal);

  static void Describe(engine::TypeBuilder<LevelVisualizer>&) {}

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void Show(std::int32_t levelIndex);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelmanager;
  engine::Handle<engine::TextLabel> _counterText;
};
