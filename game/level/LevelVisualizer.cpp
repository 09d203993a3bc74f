/*
 * Writes the count of completed levels into a text label when a level-loaded signal arrives.
 * Injection supplies the bus and the level manager, creation finds the label, and the first frame
 * subscribes, so the bus must be set before then. The signal only triggers the update; the number
 * comes from the manager.
 */
#include "game/level/LevelVisualizer.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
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

void LevelVisualizer::OnFirstFrame() { _bus->Subscribe<LevelLoadedSignal>(this, &LevelVisualizer::LevelNumberChangeHandler); }

void LevelVisualizer::LevelNumberChangeHandler(const LevelLoadedSignal&) {
  engine::TextLabel* label = _counterText.Get();
  const LevelManager* manager = _levelmanager.Get();
  if (!label || !manager) return;
  // The count of completed levels, not the list entry: the first level reads "LEVEL 0".
  std::string text = kLevelText;
  // With 3 completed levels "LEVEL {0}" becomes "LEVEL 3". The text must contain the placeholder:
  // without it find returns npos and replace throws.
  text.replace(text.find("{0}"), 3, std::to_string(manager->LevelsCompleted()));
  label->SetText(std::move(text));
}
