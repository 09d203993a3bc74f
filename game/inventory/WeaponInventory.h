#pragma once
// The weapon inventory: builds a page of cells per capacity's worth of guns (cheapest first)
// in the paged scroll view on its object once the score is read, keeps the selected gun and
// equips it on the player at once. Every level load selects and equips the cheapest gun
// again. Guns are never bought: a gun is unlocked while the score is at least its price.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/RectTransform.h"
#include "game/inventory/IEquipable.h"
#include "game/inventory/ISelectable.h"
#include "game/inventory/WeaponrySO.h"

namespace engine {
class DynamicContent;
}
class Gun;
class InventoryItemCell;
class InventoryPage;
class LevelManager;
class Score;

class WeaponInventory : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;

  const std::vector<engine::Handle<InventoryPage>>& InventoryPages() const { return _inventoryPages; }
  const std::vector<engine::Handle<Gun>>& Weapons() const;
  // Every cell, cheapest first.
  const std::vector<engine::Handle<InventoryItemCell>>& Items() const { return _items; }
  bool IsInitialized() const { return _isInitialized; }
  IEquipable* CurrentSelectedEquipable() const { return _currentSelectedEquipable.get(); }

  void OnSelect(ISelectable& selectable, IEquipable& equipable);
  void EquipItem();
  void OnLevelStartSelection();

  // Before the first frame: the list to build from.
  void SetWeaponry(std::shared_ptr<WeaponrySO> weaponry) { _weaponry = std::move(weaponry); }
  // Scene wiring for tests and tools.
  void SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager);

  static void Describe(engine::TypeBuilder<WeaponInventory>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  engine::Routine Build();
  engine::Routine LevelStartSelection();
  bool CanBuild();

  engine::Handle<LevelManager> _levelManager;
  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<InventoryPage> _inventoryPageTemplate;
  engine::Handle<InventoryItemCell> _inventoryItemCellTemplate;
  engine::Handle<engine::RectTransform> _pageRoot;
  std::shared_ptr<WeaponrySO> _weaponry;
  std::vector<engine::Handle<InventoryPage>> _inventoryPages;
  std::vector<engine::Handle<InventoryItemCell>> _items;
  engine::Handle<engine::DynamicContent> _dynamicContent;
  engine::Handle<Score> _score;
  // The entry (shared with its cell) of the selected gun; null until one is selected.
  std::shared_ptr<IEquipable> _currentSelectedEquipable;
  bool _isInitialized = false;
};
