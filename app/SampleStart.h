#pragma once
// Starting the 2D sample game: the 2D physics, the scene manager over the assets folder and the
// sample's start scene, whose Startup opens the main menu and whose GameSceneController loads
// the sample's game scene on play.

#include <filesystem>

namespace engine {
class SceneManager;
class World;
}  // namespace engine

namespace app {

inline constexpr const char* kSampleStartScene = "sample_start";

// Needs Bootstrap first. Throws engine::AssetError naming the file and field of a bad asset.
engine::SceneManager& StartSample(engine::World& world, const std::filesystem::path& assetsRoot);

}  // namespace app
