#pragma once
// The shell's scene with what the inventory lives among: the physics of the project's
// layers, the score (read from the store), a level manager that creates the shipped runner,
// and the shipped inventory screen under the score. Guns for a test are made in code with
// their own configurations, or the shipped list is used.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LevelManagerInstaller.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/inventory/InventoryGun.h"
#include "game/inventory/InventoryItemCell.h"
#include "game/inventory/InventoryPage.h"
#include "game/inventory/InventoryScreen.h"
#include "game/inventory/WeaponInventory.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/Score.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponSwitcher.h"
#include "signals/GameSignals.h"
#include "tests/shell/screens/ShellFixture.h"

namespace testing_support {

inline std::shared_ptr<MemoryStore> StoreWithScore(int score) {
  auto store = std::make_shared<MemoryStore>();
  store->values[Score::ScoreAmountKey] = std::to_string(score);
  return store;
}

class InventoryWorld : public ShellWorld {
 public:
  struct GunEntry {
    std::string name;
    std::int32_t cost;
  };

  // Without `guns` the shipped weapon list is used. Unless `settle` is false, the first
  // frames run: the score is read, the runner is made and the cells exist.
  // `levels` empty level templates make the level manager's list.
  explicit InventoryWorld(int startScore, std::optional<std::vector<GunEntry>> guns = std::nullopt, bool settle = true,
                          int levels = 0)
      : ShellWorld(StoreWithScore(startScore), false) {
    Rig(levels);
    Start();
    if (guns) {
      weaponry = std::make_shared<WeaponrySO>();
      for (const auto& g : *guns) weaponry->Weapons.push_back(MakeGun(g));
      inventory->SetWeaponry(weaponry);
    }
    if (settle) Frames(3);
  }

  Gun* MakeGun(const GunEntry& entry) {
    auto& t = CreateTemplate(entry.name);
    auto& gun = t.AddComponent<PlayerGun>();
    auto config = std::make_shared<GunConfig>();
    config->name = entry.name;
    config->cost = entry.cost;
    gun.SetConfig(config);
    return &gun;
  }

  std::vector<InventoryItemCell*> Cells() const {
    std::vector<InventoryItemCell*> out;
    for (const auto& c : inventory->Items()) out.push_back(c.Get());
    return out;
  }
  std::vector<std::string> CellNames() const {
    std::vector<std::string> out;
    for (auto* c : Cells()) out.push_back(c->Equipable()->GetName());
    return out;
  }
  // The configuration of the gun in the runner's hand (the copy shares its template's).
  GunConfig* Equipped() const {
    ::Player* p = levelManager->Player();
    Gun* g = p && p->WeaponSwitcher() ? p->WeaponSwitcher()->CurrentGun() : nullptr;
    return g ? g->Config().get() : nullptr;
  }
  static GunConfig* ConfigOf(InventoryItemCell& c);

  engine::GameObject* scoreObject = nullptr;
  Score* score = nullptr;
  LevelManager* levelManager = nullptr;
  InventoryScreen* screen = nullptr;
  WeaponInventory* inventory = nullptr;
  std::shared_ptr<WeaponrySO> weaponry;

 private:
  void Rig(int levels) {
    const auto layers = db.LoadConfig<engine::PhysicsLayersConfig>("configs/physics_layers.json");
    AddSystem<engine::PhysicsWorld>(engine::PhysicsLayers::FromConfig(*layers));
    auto& manager = CreateObject("Level Manager", &scene->transform());
    levelManager = &manager.AddComponent<LevelManager>();
    ComponentRefs refs;
    refs.byName["player"] = db.LoadTemplate("prefabs/player.json").GetComponent<::Player>();
    engine::Value fields = engine::Value::Map{};
    fields["playerTemplate"] = "player";
    engine::Value::Array list;
    for (int i = 0; i < levels; ++i) {
      const std::string name = "Level " + std::to_string(i);
      auto& level = CreateTemplate(name);
      refs.byName[name] = &level.AddComponent<::Level>();
      list.push_back(name);
    }
    fields["_levels"] = list;
    engine::ReadFields(engine::TypeInfoOf<LevelManager>(), levelManager, fields, refs);
    scene->AddComponent<LevelManagerInstaller>().SetLevelManager(levelManager);
    scoreObject = &CreateObject("Score", &scene->transform());
    score = &scoreObject->AddComponent<Score>();
    engine::GameObject& copy = Instantiate(db.LoadTemplate("prefabs/screens/inventory.json"), scoreObject->transform());
    screen = copy.GetComponent<InventoryScreen>();
    inventory = copy.GetComponentInChildren<WeaponInventory>(true);
  }
};

inline GunConfig* InventoryWorld::ConfigOf(InventoryItemCell& c) {
  auto* gun = dynamic_cast<InventoryGun*>(c.Equipable());
  return gun && gun->GunTemplate() ? gun->GunTemplate()->Config().get() : nullptr;
}

}  // namespace testing_support
