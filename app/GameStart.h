#pragma once
// Starting the game: physics with the project's layers, the scene manager over the assets
// folder, and the game scene, whose installers fill the container before any of it runs.

#include <filesystem>

namespace engine {
class SceneManager;
class World;
}  // namespace engine

namespace app {

inline constexpr const char* kGameScene = "game";
inline constexpr const char* kPhysicsLayersConfig = "configs/physics_layers.json";

// Needs Bootstrap first. Throws engine::AssetError naming the file and field of a bad asset.
engine::SceneManager& StartGame(engine::World& world, const std::filesystem::path& assetsRoot);

}  // namespace app
