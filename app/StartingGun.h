#pragma once
// Until the weapon inventory chooses the gun, the runner takes the first gun of the weapon
// list for every level it is handed, as the inventory's preselection would.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class Gun;
class LevelManager;

class StartingGun : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void EquipFirstGun();

  static void Describe(engine::TypeBuilder<StartingGun>& t);

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  std::vector<engine::Handle<Gun>> _guns;  // gun templates, in the order of the weapon list
};
