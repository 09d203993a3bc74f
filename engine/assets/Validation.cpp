/*
 * Turns a folder or a list of paths into asset paths, then loads each one in isolation and gathers
 * the failures into one report. With no paths given the folder is walked; otherwise the given
 * paths are resolved in the caller's order. A listing error, a bad path or an AssetError is
 * recorded, and the files gathered are still checked.
 */
#include "engine/assets/Validation.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetPaths.h"
#include "engine/assets/JsonFormat.h"

namespace engine {

namespace {
// Each problem once; the set keeps that linear in the number of problems.
class Problems {
 public:
  explicit Problems(std::vector<AssetProblem>& out) : _out(out) {}
  void Add(const AssetProblem& p) {
    // The zero bytes keep the fields apart in the key: without them file "ab" with path "c" would
    // match file "a" with path "bc".
    if (_seen.insert(p.file + '\0' + p.path + '\0' + p.message).second) _out.push_back(p);
  }

 private:
  std::vector<AssetProblem>& _out;
  std::unordered_set<std::string> _seen;
};
}  // namespace

ValidationReport ValidateAssets(const std::filesystem::path& root, const std::vector<std::string>& paths) {
  ValidationReport report;
  Problems problems(report.problems);
  if (paths.empty()) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      const std::string rel = it->path().lexically_relative(root).generic_string();
      // What cannot be checked is said, never passed over as if it were clean.
      if (std::string why = NotARegularFile(it->path()); !why.empty()) {
        if (why != "a folder, not a regular file") problems.Add({rel, "", "skipped: " + why});
        continue;
      }
      report.files.push_back(rel);
    }
    // An error also ends the walk, so only the files listed before it are checked.
    if (ec) problems.Add({root.string(), "", "cannot list the assets folder: " + ec.message()});
    // Directory order is unspecified; sorting makes the report repeatable.
    std::sort(report.files.begin(), report.files.end());
  } else {
    for (auto& p : paths) {
      try {
        std::error_code ec;
        report.files.push_back(std::filesystem::exists(p, ec) ? AssetPathOfFile(root, p) : NormalizeAssetPath(p));
      } catch (const std::invalid_argument& e) {
        problems.Add({p, "", e.what()});
      }
    }
  }
  for (auto& file : report.files) {
    // Declared in this order so that the database, which is given the world, is destroyed first.
    World world;
    AssetDatabase db(world, root);
    try {
      db.CheckFile(file);
    } catch (const AssetError& e) {
      for (auto& p : e.Problems()) problems.Add(p);
    }
  }
  return report;
}

}  // namespace engine
