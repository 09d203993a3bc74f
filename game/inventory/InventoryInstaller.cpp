/*
 * Puts the weapon inventory set on the installer into the container as an existing instance. With
 * none set it logs the object's name and binds nothing, and installing goes on.
 */
#include "game/inventory/InventoryInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/inventory/WeaponInventory.h"

void InventoryInstaller::InstallBindings(engine::di::Container& container) {
  if (WeaponInventory* inventory = weaponInventory.Get())
    container.BindInstance<WeaponInventory, WeaponInventory>(*inventory);
  else
    engine::Log::Error("inventory installer '{}' has no weapon inventory set", gameObject().Name());
}

void InventoryInstaller::Describe(engine::TypeBuilder<InventoryInstaller>& t) {
  t.Field("weaponInventory", &InventoryInstaller::weaponInventory);
}
