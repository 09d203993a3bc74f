#include "game/movement/MovementRegistration.h"

#include "engine/core/Reflection.h"
#include "game/movement/Player.h"
#include "game/movement/PlayerConfig.h"

void RegisterMovementTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<PlayerConfig>("PlayerConfig");
  r.Register<Player>("Player");
}
