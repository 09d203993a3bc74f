#pragma once
// The score label: the total in decimal digits, updated on every change.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "game/level/Score.h"

namespace engine {
class TextLabel;
}

class ScoreVisualizer : public engine::Component {
 public:
  void UpdateText(Score& score);

  void SetScore(Score* score) { _score = score; }
  static void Describe(engine::TypeBuilder<ScoreVisualizer>& t) { t.Field("_score", &ScoreVisualizer::_score); }

 protected:
  void OnCreate() override;

 private:
  engine::Handle<Score> _score;
  engine::Handle<engine::TextLabel> _text;
};
