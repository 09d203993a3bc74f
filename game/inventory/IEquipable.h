#pragma once
// An inventory entry the player character can carry.

#include "game/inventory/IInventoryItem.h"

class Player;

class IEquipable : public IInventoryItem {
 public:
  // Puts the item into the player's hands.
  virtual void OnEquip(Player& player) = 0;
};
