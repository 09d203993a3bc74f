#pragma once
// Starting the game: physics with the project's layers, the scene manager over the assets
// folder, and the game scene, whose installers fill the container before any of it runs.

#include <filesystem>

namespace engine {
class AssetDatabase;
class SceneManager;
class World;
struct PhysicsLayers;
}  // namespace engine

namespace app {

inline constexpr const char* kGameScene = "game";
inline constexpr const char* kPhysicsLayersConfig = "configs/physics_layers.json";

// The project's layer matrix as the game starts with it; validate checks it the same way.
// Throws engine::AssetError naming the file and the field.
engine::PhysicsLayers LoadPhysicsLayers(engine::AssetDatabase& assets);

// Needs Bootstrap first. Throws engine::AssetError naming the file and field of a bad asset.
engine::SceneManager& StartGame(engine::World& world, const std::filesystem::path& assetsRoot);

}  // namespace app
