#pragma once
// The rules a level must keep to be playable from start to end, checked on its template:
//   - a first track, and every track reached from it by the next-track rule (each track leads
//     to the track whose start point lies nearest its end);
//   - every shooting zone names an enemy that is there (shown, or shown by an appearing zone),
//     with its colliders on the enemy layer;
//   - a level won by reaching a winning zone holds one (with a trigger); a level won by
//     defeating all its enemies holds enemies, each the enemy of a shooting zone;
//   - a boss has a teleport point for every hit it survives and a duel for every hit it takes;
//   - every enemy not in a jumpsuit stands on something drawn, a boss at each of its points too.
// Each problem names the file, the object (its path from the level's root) and what was expected.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetError.h"

namespace engine {
class GameObject;
}

namespace tools {

// `root`: the root of a level template (it carries the Level component); `file`: its asset path.
std::vector<engine::AssetProblem> CheckLevelRules(const std::string& file, const engine::GameObject& root);

// What validate says of one level file in the assets folder `root` (its loading problems, then
// the rules above): empty when it would pass. The types must be registered.
std::vector<engine::AssetProblem> ValidateLevelFile(const std::filesystem::path& root, const std::string& assetPath);

}  // namespace tools
