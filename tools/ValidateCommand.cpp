// swayshot-tools validate [PATH...]: loads every asset (or those named) and reports every
// problem as "file: json/path: what was expected"; exits 1 on any. A template whose root is a
// level is also held to the level rules (tools/LevelRules.h), its problems named by object.

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "app/GameStart.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetPaths.h"
#include "engine/assets/Validation.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsLayers.h"
#include "game/level/Level.h"
#include "tools/LevelRules.h"
#include "tools/ToolCommand.h"
#include "tools/ToolTypes.h"

namespace {

struct ValidateArgs {
  std::vector<std::string> paths;
  std::string assets;
};

// The level rules over every file that loaded cleanly as a template with a Level at its root.
void CheckLevels(const std::filesystem::path& root, engine::ValidationReport& r) {
  std::set<std::string> broken;
  for (auto& p : r.problems) broken.insert(p.file);
  for (auto& file : r.files) {
    if (broken.count(file) || file.rfind("scenes/", 0) == 0) continue;
    engine::World world;
    engine::AssetDatabase db(world, root);
    const engine::GameObject* level = nullptr;
    try {
      level = &db.LoadTemplate(file);
    } catch (const engine::AssetError&) {
      continue;  // a configuration asset, not a template
    }
    if (!level->GetComponent<Level>()) continue;
    for (auto& p : tools::CheckLevelRules(file, *level)) r.problems.push_back(std::move(p));
  }
}

// What the game checks at its start beyond loading: the layer matrix's names.
void CheckStart(const std::filesystem::path& root, engine::ValidationReport& r) {
  const bool checked = std::find(r.files.begin(), r.files.end(), app::kPhysicsLayersConfig) != r.files.end();
  const bool broken = std::any_of(r.problems.begin(), r.problems.end(),
                                  [](const engine::AssetProblem& p) { return p.file == app::kPhysicsLayersConfig; });
  if (!checked || broken) return;
  engine::World world;
  engine::AssetDatabase db(world, root);
  try {
    app::LoadPhysicsLayers(db);
  } catch (const engine::AssetError& e) {
    for (const auto& p : e.Problems()) r.problems.push_back(p);
  }
}

int RunValidate(const ValidateArgs& a) {
  tools::RegisterAllTypes();
  const std::filesystem::path root = a.assets.empty() ? engine::FindAssetsRoot() : std::filesystem::path(a.assets);
  engine::ValidationReport r = engine::ValidateAssets(root, a.paths);
  CheckLevels(root, r);
  CheckStart(root, r);
  for (auto& p : r.problems) std::cerr << p.Text() << "\n";
  if (r.Ok()) {
    std::cout << "checked " << r.files.size() << " file(s) in " << root.string() << ": no problems\n";
    return 0;
  }
  std::cout << r.problems.size() << " problem(s) in " << r.files.size() << " checked file(s)\n";
  return 1;
}

tools::ToolCommand validate{"validate", "Load asset files and report every problem", [](CLI::App& cmd) {
                              auto args = std::make_shared<ValidateArgs>();
                              cmd.add_option("paths", args->paths, "Asset paths (default: every .json under the assets folder)");
                              cmd.add_option("--assets", args->assets, "The assets folder (default: found as the game finds it)")
                                  ->check(app::ExistingFolder("an assets folder"));
                              return [args] { return RunValidate(*args); };
                            }};

}  // namespace
