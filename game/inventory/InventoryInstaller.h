/*
 * Declares an installer whose one reference, filled by its field name through Describe, is what it
 * hands to the container.
 */
#pragma once
// Binds the scene's weapon inventory.

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"

class WeaponInventory;

class InventoryInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  static void Describe(engine::TypeBuilder<InventoryInstaller>& t);

  engine::Handle<WeaponInventory> weaponInventory;
};
