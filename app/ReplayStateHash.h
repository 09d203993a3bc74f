#pragma once
// The state a replay checks along the way: the runner's, the level's enemies' and the flying
// bullets' placement and condition, hashed. Positions count in whole centimetres, so that the
// last bits of a float, which may differ between CPUs, do not make two equal plays differ.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine
class Enemy;
class Level;
class LevelManager;

namespace app {

class PlayStateHash {
 public:
  std::uint32_t operator()(const engine::World& world, const LevelManager& manager);

 private:
  // The level's enemies, found once per level: walking the level for them is most of the cost.
  engine::Handle<Level> _level;
  std::vector<engine::Handle<Enemy>> _enemies;
  std::vector<engine::GameObject*> _roots;
};

// As a level comes in, the runner's animation starts over from its entry states, as in a fresh
// start of the program: the runner is kept from level to level, and where its hand holds the gun
// in the level's first duel must not depend on how the run came to this level. The recorder and
// the playback both call it at that moment.
void StartRunnerAnimationOver(const LevelManager& manager);

}  // namespace app
