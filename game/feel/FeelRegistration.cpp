/*
 * Enters six feel components in the type registry and two of their methods in the method table,
 * each under a string key.
 */
#include "game/feel/FeelRegistration.h"

#include "engine/core/Reflection.h"
#include "engine/ui/MethodTable.h"
#include "game/feel/ClickSound.h"
#include "game/feel/FeelEffect.h"
#include "game/feel/HitFeedback.h"
#include "game/feel/LevelEnding.h"
#include "game/feel/SoundEffects.h"
#include "game/feel/SoundInstaller.h"

void RegisterFeelTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<SoundInstaller>("SoundInstaller");
  r.Register<SoundEffects>("SoundEffects");
  r.Register<ClickSound>("ClickSound");
  r.Register<FeelEffect>("FeelEffect");
  r.Register<HitFeedback>("HitFeedback");
  r.Register<LevelEnding>("LevelEnding");
  // Both methods take no arguments. The keys are plain strings, so renaming a method in C++ does
  // not change them.
  engine::MethodTable::Instance().Register<SoundEffects>("PlayClick", &SoundEffects::PlayClick);
  engine::MethodTable::Instance().Register<HitFeedback>("ToggleEffects", &HitFeedback::ToggleEffects);
}
