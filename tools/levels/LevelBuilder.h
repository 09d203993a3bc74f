#pragma once
// The campaign's levels from their short descriptions (tools/levels/*.lvl): one line per track,
// enemy, boss, camera section, finish or piece of scenery, expanded into the level files under
// assets/levels/. A bad line is refused with its file, line, field and what was expected.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools::levels {

// "street.lvl:12: enemy 'Gunman': zone: expected a position x,y,z, got '14,0'"
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The level file (JSON text, ending in a newline) that a description makes. `file` names the
// description in errors; `assetsRoot` is where named materials and templates must exist.
std::string BuildLevel(const std::string& text, const std::string& file, const std::filesystem::path& assetsRoot);

struct LevelSource {
  std::filesystem::path description;  // tools/levels/street.lvl
  std::filesystem::path level;        // assets/levels/street.json
};

// Every description in `descriptions`, in name order, with the level file it makes in
// `assetsRoot`/levels.
std::vector<LevelSource> FindLevelSources(const std::filesystem::path& descriptions, const std::filesystem::path& assetsRoot);

}  // namespace tools::levels
