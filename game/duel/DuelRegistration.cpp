/*
 * Enters the duel's components and the slow-motion configuration asset in the engine's registries
 * under string names. The engine's widget types are registered here as well, so this function does
 * not rely on another module having done it.
 */
#include "game/duel/DuelRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/core/Reflection.h"
#include "engine/ui/UiComponents.h"
#include "game/duel/ShootingZone.h"
#include "game/duel/SlowMotionConfig.h"
#include "game/duel/SlowMotionManager.h"
#include "game/duel/TutorialBar.h"
#include "game/duel/TutorialLocker.h"

void RegisterDuelTypes() {
  engine::RegisterUiComponents();  // the tutorial's caption bar is made of widgets
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<SlowMotionConfig>("SlowMotionConfig", SlowMotionConfig::kMenuPath, SlowMotionConfig::kDefaultName);
  r.Register<SlowMotionManager>("SlowMotionManager");
  r.Register<ShootingZone>("ShootingZone");
  r.Register<TutorialLocker>("TutorialLocker");
  r.Register<TutorialBar>("TutorialBar");
}
