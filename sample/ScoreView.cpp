#include "sample/ScoreView.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "signals/InGameSignals.h"

namespace TavrinDemo {

void ScoreView::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void ScoreView::OnCreate() {
  // At creation, so that no point of the first frames is missed.
  _bus->Subscribe<Signals::InGame::ScoreIncreasedSignal>(this, &ScoreView::OnScoreIncreased);
  Show();
}

void ScoreView::OnScoreIncreased(const Signals::InGame::ScoreIncreasedSignal& signal) {
  _score += signal.Amount();
  Show();
}

void ScoreView::Show() {
  if (auto* label = GetComponent<engine::TextLabel>()) label->SetText(std::to_string(_score));
}

}  // namespace TavrinDemo
