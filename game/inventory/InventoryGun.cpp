/*
 * Passes inventory calls on to the gun behind the handle. The handle is checked anew in each call,
 * so a gun that goes away between two calls is noticed at the next one.
 */
#include "game/inventory/InventoryGun.h"

#include "game/weapons/Gun.h"

InventoryGun::InventoryGun(Gun& gun) : _gun(&gun) {}

bool InventoryGun::IsUnlocked() { return _gun && _gun->IsUnlocked(); }
void InventoryGun::Unlock() {
  if (Gun* g = _gun.Get()) g->Unlock();
}
void InventoryGun::Lock() {
  if (Gun* g = _gun.Get()) g->Lock();
}
std::int32_t InventoryGun::GetCost() { return _gun ? _gun->GetCost() : 0; }
std::shared_ptr<engine::Sprite> InventoryGun::GetSprite() { return _gun ? _gun->GetSprite() : nullptr; }
std::string InventoryGun::GetName() { return _gun ? _gun->GetName() : std::string(); }
void InventoryGun::OnEquip(Player& player) {
  if (Gun* g = _gun.Get()) g->OnEquip(player);
}
