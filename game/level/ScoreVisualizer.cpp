/*
 * Shows a score's total in a text label on the same object. Creation finds the label, subscribes
 * to the score's change event and draws the current total at once, so the label does not wait for
 * the first change.
 */
#include "game/level/ScoreVisualizer.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"

void ScoreVisualizer::OnCreate() {
  _text = GetComponent<engine::TextLabel>();
  if (!_text) engine::Log::Error("score label '{}' has no text label on its object", gameObject().Name());
  Score* score = _score.Get();
  if (!score) {
    engine::Log::Error("score label '{}' has no score to show", gameObject().Name());
    return;
  }
  score->Modified.Subscribe(this, &ScoreVisualizer::UpdateText);
  UpdateText(*score);
}

void ScoreVisualizer::UpdateText(Score& score) {
  if (engine::TextLabel* label = _text.Get()) label->SetText(std::to_string(score.Amount()));
}
