/*
 * Puts the scene manager and the 2D physics in place before loading the start scene, so its
 * objects find both; physics the world already has is kept.
 */
#include "app/SampleStart.h"

#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/physics2d/Physics2DWorld.h"

namespace app {

engine::SceneManager& StartSample(engine::World& world, const std::filesystem::path& assetsRoot) {
  engine::SceneManager& scenes = engine::SceneManager::Install(world, assetsRoot);
  if (!world.GetSystem<engine::Physics2DWorld>()) world.AddSystem<engine::Physics2DWorld>();
  scenes.SetActiveScene(scenes.LoadScene(kSampleStartScene));
  return scenes;
}

}  // namespace app
