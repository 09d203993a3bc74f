// swayshot-tools clear-levels-completed: the editor's "Clear Levels Completed Data". Does what
// the game's data reset does: deletes the saved count of completed levels and the consent to
// the terms, so the next run starts from the first level and asks for consent again.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/platform/PreferenceStore.h"
#include "game/level/LevelManager.h"
#include "tools/ToolCommand.h"

namespace {

int RunClearLevelsCompleted(const std::string& dataDir) {
  auto store = engine::SqlitePreferenceStore::OpenInDataDirectory(dataDir);
  for (const char* key : {LevelManager::LevelsCompletedKey, LevelManager::kPlayerAgreeWithTermKey}) {
    store->DeleteKey(key);
    std::cout << "Cleared \"" << key << "\" in " << store->File().string() << "\n";
  }
  return 0;
}

tools::ToolCommand clearLevelsCompleted{
    "clear-levels-completed", "Clear Levels Completed Data: delete the saved count of completed levels and the consent",
    [](CLI::App& cmd) {
      auto dataDir = std::make_shared<std::string>();
      cmd.add_option("--data-dir", *dataDir, "The game's data directory (default: the XDG data directory)")
          ->check(app::NonEmptyPath("a data folder"));
      return [dataDir] { return RunClearLevelsCompleted(*dataDir); };
    }};

}  // namespace
