#pragma once
// A gun template as an inventory entry: every question goes to the gun (and so to its shared
// configuration, where the unlock flag lives). It holds the template by handle, so a gun
// template that went away answers as a locked, nameless entry costing nothing and equips
// nothing.

#include "engine/core/Object.h"
#include "game/inventory/IEquipable.h"

class Gun;

class InventoryGun : public IEquipable {
 public:
  explicit InventoryGun(Gun& gun);

  Gun* GunTemplate() const { return _gun.Get(); }

  bool IsUnlocked() override;
  void Unlock() override;
  void Lock() override;
  std::int32_t GetCost() override;
  std::shared_ptr<engine::Sprite> GetSprite() override;
  std::string GetName() override;
  void OnEquip(Player& player) override;

 private:
  engine::Handle<Gun> _gun;
};
