#pragma once
// An entry of the inventory: its price in score, picture and name.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "game/inventory/IUnlockable.h"

class IInventoryItem : public virtual IUnlockable {
 public:
  // The score needed to unlock the item.
  virtual std::int32_t GetCost() = 0;
  virtual std::shared_ptr<engine::Sprite> GetSprite() = 0;
  virtual std::string GetName() = 0;
};
