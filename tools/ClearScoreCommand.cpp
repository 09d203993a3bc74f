// swayshot-tools clear-score: the editor's "Clear Score Amount Data". Deletes the saved score.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/platform/PreferenceStore.h"
#include "tools/ToolCommand.h"

namespace {

// The score's save key (the score component owns it).
constexpr const char* kScoreAmountKey = "ScoreAmount";

int RunClearScore(const std::string& dataDir) {
  // The store is opened from the data directory named by the option, so a game that runs with
  // another directory keeps its score.
  auto store = engine::SqlitePreferenceStore::OpenInDataDirectory(dataDir);
  // The key is removed rather than set to zero, which leaves no score entry behind.
  store->DeleteKey(kScoreAmountKey);
  std::cout << "Cleared \"" << kScoreAmountKey << "\" in " << store->File().string() << "\n";
  return 0;
}

tools::ToolCommand clearScore{"clear-score", "Clear Score Amount Data: delete the saved score", [](CLI::App& cmd) {
                                // The string is shared because CLI11 fills it after this setup
                                // function has returned, and the command reads it later still.
                                auto dataDir = std::make_shared<std::string>();
                                cmd.add_option("--data-dir", *dataDir,
                                               "The game's data directory (default: the XDG data directory)")
                                    ->check(app::NonEmptyPath("a data folder"));
                                return [dataDir] { return RunClearScore(*dataDir); };
                              }};

}  // namespace
