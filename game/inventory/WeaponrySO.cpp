/*
 * Registers the gun list for reflection under the name "Weapons".
 */
#include "game/inventory/WeaponrySO.h"

#include "game/weapons/Gun.h"

void WeaponrySO::Describe(engine::TypeBuilder<WeaponrySO>& t) { t.Field("Weapons", &WeaponrySO::Weapons); }
