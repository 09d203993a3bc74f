/*
 * Runs the clearing commands of swayshot-tools against a real SQLite preference file and reopens
 * the file to see which keys are left. Store and tool take turns: each store lives in its own
 * block, so it is gone before the next command starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "engine/platform/PreferenceStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Gives the tool's exit code, or -1 when it could not start or was ended by a signal. Its output
// is not captured.
int RunTool(const std::vector<std::string>& args) {
  const std::string tool = std::string(SWAYSHOT_BINARY_DIR) + "/swayshot-tools";
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClearSaves, EachCommandDeletesItsOwnKeysAndNothingElse) {
  char tmpl[] = "/tmp/swayshot-tools-XXXXXX";
  // mkdtemp writes the chosen name into tmpl, so that must be a writable array and not a literal.
  const fs::path dir = mkdtemp(tmpl);
  const fs::path file = dir / engine::SqlitePreferenceStore::kFileName;
  {
    engine::SqlitePreferenceStore store(file);
    store.SetString("LevelsCompleted", "4");
    store.SetString("ScoreAmount", "90");
    store.SetString("playerAgreeWithTerm", "true");
  }
  // The data reset: progress and consent go, the score stays.
  ASSERT_EQ(RunTool({"clear-levels-completed", "--data-dir", dir.string()}), 0);
  {
    engine::SqlitePreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("LevelsCompleted"));
    EXPECT_FALSE(store.HasKey("playerAgreeWithTerm"));
    EXPECT_EQ(store.GetString("ScoreAmount"), "90");
    // Put back so that clear-score has a neighbouring key it must leave alone.
    store.SetString("LevelsCompleted", "2");
  }
  ASSERT_EQ(RunTool({"clear-score", "--data-dir", dir.string()}), 0);
  {
    engine::SqlitePreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("ScoreAmount"));
    EXPECT_EQ(store.GetString("LevelsCompleted"), "2");
  }
  // Clearing what is not there is fine.
  EXPECT_EQ(RunTool({"clear-score", "--data-dir", dir.string()}), 0);
  fs::remove_all(dir);
}

}  // namespace
