#include "game/feel/FeelRegistration.h"

#include "engine/core/Reflection.h"
#include "engine/ui/MethodTable.h"
#include "game/feel/SoundEffects.h"
#include "game/feel/SoundInstaller.h"

void RegisterFeelTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<SoundInstaller>("SoundInstaller");
  r.Register<SoundEffects>("SoundEffects");
  engine::MethodTable::Instance().Register<SoundEffects>("PlayClick", &SoundEffects::PlayClick);
}
