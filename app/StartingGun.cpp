/*
 * Gives the player the first gun of a configured list each time the level-loaded signal arrives.
 * Injection has to come before OnCreate, which subscribes through the injected bus.
 */
#include "app/StartingGun.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/level/LevelManager.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponSwitcher.h"
#include "signals/GameSignals.h"

void StartingGun::Describe(engine::TypeBuilder<StartingGun>& t) { t.Field("_guns", &StartingGun::_guns); }

void StartingGun::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _levelManager = &container.Resolve<LevelManager>();
}

void StartingGun::OnCreate() { _bus->Subscribe<LevelLoadedSignal>(this, &StartingGun::EquipFirstGun); }

void StartingGun::EquipFirstGun() {
  const LevelManager* manager = _levelManager.Get();
  Player* player = manager ? manager->Player() : nullptr;
  if (!player) return;
  Gun* first = _guns.empty() ? nullptr : _guns.front().Get();
  // An empty list and a first entry that resolves to null end alike, with a warning and no switch;
  // later entries are not tried.
  if (!first) {
    engine::Log::Warning("starting gun '{}' has no gun to hand the runner", gameObject().Name());
    return;
  }
  if (WeaponSwitcher* switcher = player->WeaponSwitcher())
    switcher->SwitchGun(*first);
  else
    engine::Log::Error("the runner has no weapon switcher to take its gun");
}
