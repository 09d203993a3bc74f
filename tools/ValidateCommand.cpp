// swayshot-tools validate [PATH...]: loads every asset (or those named) and reports every
// problem as "file: json/path: what was expected"; exits 1 on any.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/assets/AssetPaths.h"
#include "engine/assets/Validation.h"
#include "tools/ToolCommand.h"
#include "tools/ToolTypes.h"

namespace {

struct ValidateArgs {
  std::vector<std::string> paths;
  std::string assets;
};

int RunValidate(const ValidateArgs& a) {
  tools::RegisterAllTypes();
  const std::filesystem::path root = a.assets.empty() ? engine::FindAssetsRoot() : std::filesystem::path(a.assets);
  const engine::ValidationReport r = engine::ValidateAssets(root, a.paths);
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
                              cmd.add_option("--assets", args->assets, "The assets folder (default: found as the game finds it)");
                              return [args] { return RunValidate(*args); };
                            }};

}  // namespace
