/*
 * Enters the inventory's types in the shared type registry under fixed names. Call it before
 * anything looks these types up by name.
 */
#include "game/inventory/InventoryRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/core/Reflection.h"
#include "game/inventory/InventoryInstaller.h"
#include "game/inventory/InventoryItemCell.h"
#include "game/inventory/InventoryPage.h"
#include "game/inventory/InventoryScreen.h"
#include "game/inventory/MaskObject.h"
#include "game/inventory/PlayButton.h"
#include "game/inventory/ShowInventoryButton.h"
#include "game/inventory/WeaponInventory.h"
#include "game/inventory/WeaponrySO.h"

void RegisterInventoryTypes() {
  auto& r = engine::TypeRegistry::Instance();
  // The string is given apart from the C++ type, so renaming a class does not change the name it
  // is registered under.
  r.Register<PlayButton>("PlayButton");
  // Registered as a configuration asset, hence the extra menu path and default name.
  engine::RegisterConfigAsset<WeaponrySO>("WeaponrySO", WeaponrySO::kMenuPath, WeaponrySO::kDefaultName);
  r.Register<WeaponInventory>("WeaponInventory");
  r.Register<InventoryItemCell>("InventoryItemCell");
  r.Register<InventoryPage>("InventoryPage");
  r.Register<InventoryScreen>("InventoryScreen");
  r.Register<ShowInventoryButton>("ShowInventoryButton");
  r.Register<MaskObject>("MaskObject");
  r.Register<InventoryInstaller>("InventoryInstaller");
}
