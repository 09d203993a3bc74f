#include "game/level/LevelRegistration.h"

#include "engine/core/Reflection.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"

void RegisterLevelTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<Level>("Level");
  r.Register<LevelManager>("LevelManager");
}
