/*
 * Stores a zero-based level index, captions the cell one higher, and passes the stored index to
 * listeners when clicked.
 */
#include "game/debug/LevelDebugCell.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"

void LevelDebugCell::Init(std::int32_t number) {
  _levelNumber = number;
  if (engine::TextLabel* label = gameObject().GetComponentInChildren<engine::TextLabel>(true))
    label->SetText(std::to_string(number + 1));
}

void LevelDebugCell::ClickHandle() { LevelCellClicked.Invoke(_levelNumber); }
