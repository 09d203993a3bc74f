/*
 * Puts the level-flow component types into the one shared type registry, each under a string equal
 * to its class name, in a single call that keeps no state of its own.
 */
#include "game/level/LevelRegistration.h"

#include "engine/core/Reflection.h"
#include "game/level/Level.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelVisualizer.h"
#include "game/level/Score.h"
#include "game/level/ScoreVisualizer.h"
#include "game/level/WinningZone.h"

void RegisterLevelTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<Level>("Level");
  r.Register<LevelManager>("LevelManager");
  r.Register<WinningZone>("WinningZone");
  r.Register<LevelVisualizer>("LevelVisualizer");
  r.Register<Score>("Score");
  r.Register<ScoreVisualizer>("ScoreVisualizer");
}
