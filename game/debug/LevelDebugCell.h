#pragma once
// One button of the testers' level grid: shows its level's number (from 1) and tells which
// level index was chosen.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"

class LevelDebugCell : public engine::Component {
 public:
  engine::Event<std::int32_t> LevelCellClicked;

  void Init(std::int32_t number);
  // Bound to the cell's button.
  void ClickHandle();
  std::int32_t LevelNumber() const { return _levelNumber; }

  static void Describe(engine::TypeBuilder<LevelDebugCell>& t) { t.Field("_levelNumber", &LevelDebugCell::_levelNumber); }

 private:
  std::int32_t _levelNumber = 0;
};
