/*
 * Registers three component types with the type registry, each under its own class name as the
 * key.
 */
#include "game/enemies/EnemiesRegistration.h"

#include "engine/core/Reflection.h"
#include "game/enemies/BossTPPoint.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAppearingZone.h"

void RegisterEnemiesTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<Enemy>("Enemy");
  r.Register<BossTPPoint>("BossTPPoint");
  r.Register<EnemyAppearingZone>("EnemyAppearingZone");
}
