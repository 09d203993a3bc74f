#pragma once
// Checking asset files: each file is loaded into a world of its own, and every problem found
// is reported with its file and JSON path. Scenes are built but never run.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetError.h"

namespace engine {

struct ValidationReport {
  std::vector<std::string> files;  // the asset paths checked
  std::vector<AssetProblem> problems;
  bool Ok() const { return problems.empty(); }
};

// `paths`: asset paths or files inside the root; empty checks every .json file under the root.
ValidationReport ValidateAssets(const std::filesystem::path& root, const std::vector<std::string>& paths);

}  // namespace engine
