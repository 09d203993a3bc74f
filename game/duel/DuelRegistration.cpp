#include "game/duel/DuelRegistration.h"

#include "engine/core/Reflection.h"
#include "game/duel/ShootingZone.h"
#include "game/duel/SlowMotionConfig.h"
#include "game/duel/SlowMotionManager.h"

void RegisterDuelTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<SlowMotionConfig>("SlowMotionConfig");
  r.Register<SlowMotionManager>("SlowMotionManager");
  r.Register<ShootingZone>("ShootingZone");
}
