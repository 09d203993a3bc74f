#include "game/level/LevelVisualizer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/TextFormat.h"
#include "game/level/LevelManager.h"
#include "signals/GameSignals.h"

void LevelVisualizer::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _levelmanager = &container.Resolve<LevelManager>();
}

void LevelVisualizer::OnCreate() {
  _counterText = GetComponent<engine::TextLabel>();
  if (!_counterText) engine::Log::Error("level counter '{}' has no text label on its object", gameObject().Name());
}

void LevelVisualizer::OnFirstFrame() {
  _bus->Subscribe<LevelLoadedSignal>(this, &LevelVisualizer::LevelNumberChangeHandler);
  // Until the first level is in, the counter reads the saved count, never a bare "{0}".
  if (const LevelManager* manager = _levelmanager.Get()) Show(manager->CurrentLevelIndex());
}

void LevelVisualizer::LevelNumberChangeHandler(const LevelLoadedSignal& signal) { Show(signal.Index()); }

void LevelVisualizer::Show(std::int32_t index) {
  const LevelManager* manager = _levelmanager.Get();
  if (!manager) return;
  // The count of completed levels, not the list entry: the first level reads "LEVEL 0". A
  // level the count would not choose (a tester's jump) reads as it reads when play reaches it
  // on a first run through the list: its entry.
  const bool jumped = index >= 0 && index != manager->CalculateLevelIndex();
  const Tavrin::Services::Localization::FormatArgs args{engine::Value(jumped ? index : manager->LevelsCompleted())};
  if (auto* localized = GetComponent<Tavrin::Services::Localization::Localizable>()) {
    localized->UpdateParams(args);
    return;
  }
  if (engine::TextLabel* label = _counterText.Get()) label->SetText(Tavrin::Services::Localization::FormatText(kLevelText, args));
}
