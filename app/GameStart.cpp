/*
 * Builds the running game in a fixed order. The scene manager is installed first, and the asset
 * database must be in the world by the next line, as the physics layers are read through it.
 * Physics is in place before the scene loads. A world that already has physics or a save notice
 * keeps its own.
 */
#include "app/GameStart.h"

#include "app/SaveFailureNotice.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"

namespace app {

engine::PhysicsLayers LoadPhysicsLayers(engine::AssetDatabase& assets) {
  const auto layers = assets.LoadConfig<engine::PhysicsLayersConfig>(kPhysicsLayersConfig);
  try {
    return engine::PhysicsLayers::FromConfig(*layers);
  } catch (const engine::FieldError& e) {
    // Puts the config's path beside the field: a path of "a" is reported as "fields/a".
    throw engine::AssetError(kPhysicsLayersConfig, "fields/" + e.Path(), e.what());
  }
}

engine::SceneManager& StartGame(engine::World& world, const std::filesystem::path& assetsRoot) {
  engine::SceneManager& scenes = engine::SceneManager::Install(world, assetsRoot);
  auto& assets = *world.GetSystem<engine::AssetDatabase>();
  if (!world.GetSystem<engine::PhysicsWorld>()) world.AddSystem<engine::PhysicsWorld>(LoadPhysicsLayers(assets));
  scenes.SetActiveScene(scenes.LoadScene(kGameScene));
  // A failed save of progress is shown to the player once, over whatever screen is open.
  if (!world.GetSystem<SaveFailureNotice>()) world.AddSystem<SaveFailureNotice>();
  return scenes;
}

}  // namespace app
