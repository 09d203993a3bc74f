/*
 * Fills a paged scroll view with cells for the guns and turns clicks and level loads into
 * equipping. Build waits for the score, makes pages and cells, then sets the initialized flag, for
 * which the level-load selection waits. Both a click and a level load go through OnSelect, which
 * updates the selection and then calls EquipItem. The bus has to be set before creation, because
 * the subscription is made there.
 */
#include "game/inventory/WeaponInventory.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ScrollRect.h"
#include "game/inventory/InventoryGun.h"
#include "game/inventory/InventoryItemCell.h"
#include "game/inventory/InventoryPage.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/weapons/Gun.h"
#include "signals/GameSignals.h"

void WeaponInventory::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _levelManager = container.TryResolve<LevelManager>();
}

void WeaponInventory::SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager) {
  _bus = bus;
  _levelManager = levelManager;
}

const std::vector<engine::Handle<Gun>>& WeaponInventory::Weapons() const {
  // The empty list is static because a reference is returned: a local one would be gone by the
  // time the caller read it.
  static const std::vector<engine::Handle<Gun>> none;
  return _weaponry ? _weaponry->Weapons : none;
}

void WeaponInventory::OnCreate() { _bus->Subscribe<LevelLoadedSignal>(this, &WeaponInventory::OnLevelStartSelection); }

void WeaponInventory::OnFirstFrame() { StartRoutine(Build()); }

bool WeaponInventory::CanBuild() {
  const std::string& name = gameObject().Name();
  if (!_inventoryPageTemplate || !_inventoryItemCellTemplate || !_pageRoot) {
    engine::Log::Error("weapon inventory '{}' lacks its page template, cell template or page root", name);
    return false;
  }
  if (_inventoryPageTemplate->Capasity() < 1) {
    engine::Log::Error("weapon inventory '{}': its page template holds {} cells; it must hold at least 1", name,
                       _inventoryPageTemplate->Capasity());
    return false;
  }
  if (!GetComponent<engine::DynamicContent>()) {
    engine::Log::Error("weapon inventory '{}' has no dynamic content (a paged scroll view) on its object", name);
    return false;
  }
  return true;
}

engine::Routine WeaponInventory::Build() {
  _score = GetComponentInParent<Score>();
  if (!_score) {
    engine::Log::Error("weapon inventory '{}' has no score on its object or above it", gameObject().Name());
    co_return;
  }
  const engine::Handle<Score> score = _score;
  // Named, not a temporary: g++ 12 destroys a temporary awaiter's function twice.
  const engine::Until until{[score] { return !score || score->IsInitialized(); }};
  // The wait also ends when the score handle goes null; without that test it would never finish.
  // The check after it then stops the build.
  co_await until;
  if (!_score || !CanBuild()) co_return;
  _dynamicContent = GetComponent<engine::DynamicContent>();

  // The guns that are still there, cheapest first; equal prices keep their list order.
  std::vector<Gun*> guns;
  for (const auto& gun : Weapons())
    if (Gun* g = gun.Get()) guns.push_back(g);
  if (guns.empty()) engine::Log::Warning("weapon inventory '{}' has no guns to offer", gameObject().Name());

  const float capacity = static_cast<float>(_inventoryPageTemplate->Capasity());
  // Rounded up so that a partly filled last page exists: 7 guns at 3 per page give 2.33, so 3
  // pages; no guns give none. CanBuild has already ruled out a capacity of 0, which would divide
  // by zero.
  const int pages = static_cast<int>(std::ceil(static_cast<float>(guns.size()) / capacity));
  for (int i = 0; i < pages; ++i) _dynamicContent->AppendPanel(_inventoryPageTemplate->gameObject());
  _inventoryPages.clear();
  for (InventoryPage* page : _pageRoot->gameObject().GetComponentsInChildren<InventoryPage>()) _inventoryPages.push_back(page);

  std::stable_sort(guns.begin(), guns.end(), [](Gun* a, Gun* b) { return a->GetCost() < b->GetCost(); });
  std::size_t page = 0;
  for (Gun* gun : guns) {
    // Moves on by at most one page per gun, when the current one is full. With 3 cells per page,
    // the fourth gun starts the second page.
    if (page < _inventoryPages.size() && !_inventoryPages[page]->CanAddItem()) ++page;
    if (page >= _inventoryPages.size()) {
      engine::Log::Error("weapon inventory '{}' ran out of pages at '{}'", gameObject().Name(), gun->GetName());
      break;
    }
    InventoryPage& onPage = *_inventoryPages[page];
    auto item = std::make_shared<InventoryGun>(*gun);
    onPage.AddItem(item);
    engine::GameObject& copy = world().Instantiate(_inventoryItemCellTemplate->gameObject(), onPage.transform());
    copy.SetActive(true);
    InventoryItemCell& cell = *copy.GetComponent<InventoryItemCell>();
    cell.Selected.Subscribe(this, &WeaponInventory::OnSelect);
    cell.Init(item, *_score);
    _items.push_back(&cell);
  }
  // Set even if the pages ran out, so a waiting level-load selection still gets the cells made so
  // far.
  _isInitialized = true;
}

// Selecting a locked gun keeps the earlier selection and equips nothing, but its cell is still
// highlighted beside the selected one.
void WeaponInventory::OnSelect(ISelectable& selectable, IEquipable& equipable) {
  if (equipable.IsUnlocked()) {
    // The caller gives only a reference, so the owning pointer is taken from the cell whose entry
    // has the same address.
    for (const auto& cell : _items)
      if (InventoryItemCell* c = cell.Get(); c && c->Equipable() == &equipable) _currentSelectedEquipable = c->EquipableShared();
  }
  for (const auto& cell : _items) {
    InventoryItemCell* c = cell.Get();
    if (!c) continue;
    // The second test keeps a cell without an entry from matching an empty selection, null against
    // null.
    if (c->Equipable() == _currentSelectedEquipable.get() && _currentSelectedEquipable)
      c->ShowSelection();
    else
      c->HideSelection();
  }
  selectable.ShowSelection();
  if (equipable.IsUnlocked()) EquipItem();
}

void WeaponInventory::EquipItem() {
  if (!_currentSelectedEquipable) return;
  LevelManager* manager = _levelManager.Get();
  ::Player* player = manager ? manager->Player() : nullptr;
  if (!player) {
    engine::Log::Warning("weapon inventory '{}' has no player to equip '{}' on", gameObject().Name(),
                         _currentSelectedEquipable->GetName());
    return;
  }
  _currentSelectedEquipable->OnEquip(*player);
}

void WeaponInventory::OnLevelStartSelection() { StartRoutine(LevelStartSelection()); }

engine::Routine WeaponInventory::LevelStartSelection() {
  // A level load before the score is read is served once the cells exist.
  while (!_isInitialized) co_await engine::NextFrame();
  if (_inventoryPages.empty() || !_inventoryPages[0]) co_return;
  InventoryItemCell* first = _inventoryPages[0]->gameObject().GetComponentInChildren<InventoryItemCell>();
  if (!first || !first->Equipable()) co_return;
  // Same path as a click, so a first gun that is locked is only highlighted and the earlier
  // selection stays.
  OnSelect(*first, *first->Equipable());
}

void WeaponInventory::Describe(engine::TypeBuilder<WeaponInventory>& t) {
  t.Field("_inventoryPageTemplate", &WeaponInventory::_inventoryPageTemplate)
      .Field("_inventoryItemCellTemplate", &WeaponInventory::_inventoryItemCellTemplate)
      .Field("_pageRoot", &WeaponInventory::_pageRoot)
      .Field("_weaponry", &WeaponInventory::_weaponry);
}
