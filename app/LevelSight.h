#pragma once
// What of a level's drawn scenery stands where: the first shape a line of sight meets, and
// the top of whatever lies under a point. Shapes are taken as their boxes (a sphere or a
// cylinder as the box around it), which is what a player reads them as from across a street.
// Used by the campaign test (nothing between the camera and a duel's enemy, every enemy on
// something) and by the level validator.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

namespace engine {
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace app {

struct SightHit {
  const engine::MeshRenderer* shape = nullptr;
  float distance = 0;  // from the line's start
};

// The shapes drawn under `root` (switched-off ones too when `all`), leaving out everything under
// any of `skip` (the fighters, say) and the laser with its dot.
std::vector<const engine::MeshRenderer*> SceneryShapes(const engine::GameObject& root,
                                                       const std::vector<const engine::GameObject*>& skip, bool all = false);

// The nearest of `shapes` that the segment from `from` to `to` passes through, if any.
std::optional<SightHit> FirstInTheWay(const std::vector<const engine::MeshRenderer*>& shapes, glm::vec3 from, glm::vec3 to);

// The height of the highest top among `shapes` straight under `at` (within `reach` below it,
// and no more than a hand's breadth above it), if anything is there; a point buried deeper in
// a shape stands on nothing.
std::optional<float> GroundUnder(const std::vector<const engine::MeshRenderer*>& shapes, glm::vec3 at, float reach);

// The corners of the boxes of every shape drawn under `who` (a fighter, say), in the world.
std::vector<glm::vec3> DrawnCorners(const engine::GameObject& who);

// How high the soles of `who` are: the bottom of its solid colliders, else of its drawn shapes,
// else its own position.
float FeetOf(const engine::GameObject& who);

}  // namespace app
