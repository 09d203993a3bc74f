#pragma once
// The state a replay checks along the way: the runner's, the level's enemies' and the flying
// bullets' placement and condition, hashed. Positions count in whole centimetres, so that the
// last bits of a float, which may differ between CPUs, do not make two equal plays differ.

#include <cstdint>

namespace engine {
class World;
}
class LevelManager;

namespace app {

std::uint32_t PlayStateHash(const engine::World& world, const LevelManager& manager);

// As a level comes in, the runner's animation starts over from its entry states, as in a fresh
// start of the program: the runner is kept from level to level, and where its hand holds the gun
// in the level's first duel must not depend on how the run came to this level. The recorder and
// the playback both call it at that moment.
void StartRunnerAnimationOver(const LevelManager& manager);

}  // namespace app
