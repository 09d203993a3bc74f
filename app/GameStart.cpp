/*
 * Brings up the scene manager, then physics, then the first scene, which is also made the active
 * one.
 */
#include "app/GameStart.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"

namespace app {

engine::SceneManager& StartGame(engine::World& world, const std::filesystem::path& assetsRoot) {
  engine::SceneManager& scenes = engine::SceneManager::Install(world, assetsRoot);
  // Install has to run first, as the asset database is fetched from the world here.
  auto& assets = *world.GetSystem<engine::AssetDatabase>();
  const auto layers = assets.LoadConfig<engine::PhysicsLayersConfig>(kPhysicsLayersConfig);
  // A physics world already present is kept with its own layers, though the config is loaded
  // either way.
  if (!world.GetSystem<engine::PhysicsWorld>()) world.AddSystem<engine::PhysicsWorld>(engine::PhysicsLayers::FromConfig(*layers));
  scenes.SetActiveScene(scenes.LoadScene(kGameScene));
  return scenes;
}

}  // namespace app
