// swayshot-tools build-levels: expands the campaign's level descriptions (tools/levels/*.lvl)
// into the level files under assets/levels/. With --check it writes nothing and fails when a
// level file differs from what its description makes.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/assets/AssetPaths.h"
#include "tools/LevelRules.h"
#include "tools/ToolCommand.h"
#include "tools/ToolTypes.h"
#include "tools/levels/LevelBuilder.h"

namespace {

struct BuildLevelsOptions {
  std::string descriptions;
  bool check = false;
};

// Binary mode keeps the bytes exactly as they are on disk, which the equality test of --check
// depends on. An empty file gives an empty string, while one that cannot be opened throws and ends
// the whole run.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int RunBuildLevels(const BuildLevelsOptions& o) {
  namespace fs = std::filesystem;
  // The default descriptions folder is found from the assets folder's parent, so assets/ and
  // tools/ must be siblings unless --descriptions is given.
  const fs::path assets = engine::FindAssetsRoot();
  const fs::path descriptions = o.descriptions.empty() ? assets.parent_path() / "tools" / "levels" : fs::path(o.descriptions);
  if (!fs::is_directory(descriptions)) throw std::runtime_error("no level descriptions in " + descriptions.string());
  // ValidateLevelFile below loads each level as a template and needs the types registered by then.
  tools::RegisterAllTypes();
  int drifted = 0, refused = 0;
  for (const auto& source : tools::levels::FindLevelSources(descriptions, assets)) {
    const std::string made = tools::levels::BuildLevel(ReadFile(source.description), source.description.filename().string(),
                                                       assets);
    if (o.check) {
      // A level file that does not exist yet counts as drifted. The comparison is byte for byte,
      // so a change in whitespace alone is drift too.
      const bool same = fs::exists(source.level) && ReadFile(source.level) == made;
      if (!same) ++drifted;
      std::cout << source.level.string() << (same ? ": as described\n" : ": DRIFTED from " + source.description.string() + "\n");
      continue;
    }
    // Written beside, checked as validate would check it, and only then moved over: a failed
    // write never leaves half a level, and the builder never writes one validate refuses.
    const fs::path part = source.level.string() + ".part";
    fs::create_directories(source.level.parent_path());
    // The destructor runs at the end of each pass, whether it ends by the rename, by the continue
    // of a refused level or by an exception. After a successful rename the path is gone, and the
    // error code overload lets that removal pass quietly.
    struct RemovePart {
      fs::path path;
      ~RemovePart() {
        std::error_code ec;
        fs::remove(path, ec);
      }
    } removePart{part};
    {
      // The inner block closes the stream before validation reads the file back. The flush comes
      // first because buffered output may fail only when it reaches the disk.
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << made;
      if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
    }
    const auto problems = tools::ValidateLevelFile(assets, engine::AssetPathOfFile(assets, part));
    if (!problems.empty()) {
      std::cerr << source.description.string() << ": the level it makes would not pass validate; " << source.level.string()
                << " is left as it was:\n";
      for (const auto& p : problems) std::cerr << "  " << p.Text() << "\n";
      // A refused level does not stop the run: the remaining levels are still built, and the exit
      // status becomes 1 at the end.
      ++refused;
      continue;
    }
    fs::rename(part, source.level);
    std::cout << source.description.string() << " -> " << source.level.string() << "\n";
  }
  if (drifted) std::cerr << drifted << " level file(s) differ from their descriptions: run build-levels\n";
  if (refused) {
    std::cerr << refused << " level(s) not written: mend their descriptions\n";
    return 1;
  }
  // Drift is counted only with --check and refusals only without it, so at most one of the two
  // summaries is printed.
  return drifted ? 1 : 0;
}

tools::ToolCommand buildLevels{
    "build-levels", "Make the level files in assets/levels from tools/levels/*.lvl", [](CLI::App& cmd) {
      // The options are parsed after this setup function has returned, so CLI11's references need
      // storage that outlives it. The returned function shares ownership of that storage.
      auto o = std::make_shared<BuildLevelsOptions>();
      cmd.add_option("--descriptions", o->descriptions, "The folder of level descriptions (default: tools/levels)")
          ->check(app::ExistingFolder("a folder of level descriptions"));
      cmd.add_flag("--check", o->check, "Write nothing; fail when a level file differs from its description");
      return [o] { return RunBuildLevels(*o); };
    }};

}  // namespace
