#include "game/enemies/EnemiesRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiComponents.h"
#include "game/enemies/Boss.h"
#include "game/enemies/BossBar.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/enemies/EnemyConfig.h"
#include "game/enemies/HeadshotMessage.h"

void RegisterEnemiesTypes() {
  // The boss bar and the headshot message are made of the interface's widgets.
  engine::RegisterUiComponents();
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<EnemyConfig>("EnemyConfig", EnemyConfig::kMenuPath, EnemyConfig::kDefaultName);
  r.Register<Enemy>("Enemy");
  r.Register<Boss>("Boss");
  r.Register<BossTPPoint>("BossTPPoint");
  r.Register<BossBar>("BossBar");
  r.Register<EnemyAppearingZone>("EnemyAppearingZone");
  r.Register<HeadshotMessage>("HeadshotMessage");
}
