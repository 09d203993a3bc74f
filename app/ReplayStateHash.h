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

}  // namespace app
