#include "engine/assets/Validation.h"

#include <algorithm>
#include <system_error>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetPaths.h"

namespace engine {

namespace {
void AddUnique(std::vector<AssetProblem>& out, const AssetProblem& p) {
  if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
}
}  // namespace

ValidationReport ValidateAssets(const std::filesystem::path& root, const std::vector<std::string>& paths) {
  ValidationReport report;
  if (paths.empty()) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_regular_file(ec) && it->path().extension() == ".json")
        report.files.push_back(it->path().lexically_relative(root).generic_string());
    }
    if (ec) AddUnique(report.problems, {root.string(), "", "cannot list the assets folder: " + ec.message()});
    std::sort(report.files.begin(), report.files.end());
  } else {
    for (auto& p : paths) {
      try {
        std::error_code ec;
        report.files.push_back(std::filesystem::exists(p, ec) ? AssetPathOfFile(root, p) : NormalizeAssetPath(p));
      } catch (const std::invalid_argument& e) {
        AddUnique(report.problems, {p, "", e.what()});
      }
    }
  }
  for (auto& file : report.files) {
    World world;
    AssetDatabase db(world, root);
    try {
      db.CheckFile(file);
    } catch (const AssetError& e) {
      for (auto& p : e.Problems()) AddUnique(report.problems, p);
    }
  }
  return report;
}

}  // namespace engine
