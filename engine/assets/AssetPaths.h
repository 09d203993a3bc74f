#pragma once
// Where assets live, and paths inside that folder. Every path written in an asset file is
// relative to the assets root and must stay inside it.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The assets folder: $SWAYSHOT_ASSETS, else `assets/` next to the executable, else the source
// tree's `assets/`. Throws std::runtime_error when none exists.
std::filesystem::path FindAssetsRoot();

// "prefabs/./gun.json" -> "prefabs/gun.json". Throws std::invalid_argument for empty or
// absolute paths, backslashes and anything that climbs out of the root with "..".
std::string NormalizeAssetPath(std::string_view relative);

// The file for a normalized asset path; also refuses paths that leave the root through a
// symbolic link (std::invalid_argument).
std::filesystem::path ResolveAssetPath(const std::filesystem::path& root, std::string_view relative);

// An existing file named on a command line (relative to the working directory or to the
// root) as an asset path. Throws std::invalid_argument when it lies outside the root.
std::string AssetPathOfFile(const std::filesystem::path& root, const std::filesystem::path& file);

}  // namespace engine
