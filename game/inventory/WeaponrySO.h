#pragma once
// The guns the inventory offers, as gun templates. Their order matters only between guns of
// equal cost.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class Gun;

struct WeaponrySO {
  static constexpr const char* kMenuPath = "Weaponry";
  static constexpr const char* kDefaultName = "New WeaponrySO";

  std::vector<engine::Handle<Gun>> Weapons;

  static void Describe(engine::TypeBuilder<WeaponrySO>& t);
};
