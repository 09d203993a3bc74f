/*
 * Fills an analytics outbox in a fresh folder, runs the real swayshot-tools binary on that folder
 * and parses each line it prints as JSON. RunTool gathers the child's standard output through a
 * pipe; standard error is not captured, so messages there never reach the checks.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/OtlpJson.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// Runs swayshot-tools; gives the exit code and fills `out` with what it printed.
int RunTool(const std::vector<std::string>& args, std::string& out) {
  const std::string tool = std::string(SWAYSHOT_BINARY_DIR) + "/swayshot-tools";
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or read would never see end of file once the child
  // exits.
  close(pipeFd[1]);
  if (rc != 0) return -1;
  char buf[4096];
  // Draining comes before waitpid: a child with more output than the pipe holds would block on
  // writing and never exit.
  for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AnalyticsDump, PrintsEveryWaitingEventAndTheUserPropertiesAsJsonLines) {
  testing_support::TempDir dir;
  {
    // The inner block destroys the writing outbox before the tool opens the same file.
    engine::AnalyticsOutbox box(dir.Path() / engine::AnalyticsOutbox::kFileName);
    for (int i = 0; i < 1205; ++i)
      box.Add(1000 + i, "session-1", i ? "level_won" : "level_started \"quoted\"",
              engine::otlp::Attributes(std::vector<engine::AnalyticsParam>{{"n", std::int64_t{i}}}));
    box.SetProperty("language", "English");
    box.Commit(100000);
  }
  std::string out;
  ASSERT_EQ(RunTool({"analytics", "dump", "--data-dir", dir.Path().string()}, out), 0);
  std::istringstream lines(out);
  std::vector<nlohmann::json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  // 1205 events plus one user property. Events come first, so row 1204 holds the event with n =
  // 1204 and row 1205 the property.
  ASSERT_EQ(rows.size(), 1206u);
  EXPECT_EQ(rows[0]["event"], "level_started \"quoted\"");
  EXPECT_EQ(rows[0]["time_unix_nano"], "1000");
  EXPECT_EQ(rows[0]["session"], "session-1");
  // OTLP's JSON form writes 64-bit integers as strings, hence the quoted number.
  EXPECT_EQ(rows[1204]["attributes"][0]["value"]["intValue"], "1204");
  EXPECT_EQ(rows[1205]["user_property"], "language");
  EXPECT_EQ(rows[1205]["value"], "English");

  // Reading changes nothing.
  engine::AnalyticsOutbox box(dir.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
  EXPECT_EQ(box.Count(), 1205);
}

TEST(AnalyticsDump, SaysSoWhenThereIsNoOutbox) {
  testing_support::TempDir dir;
  std::string out;
  EXPECT_EQ(RunTool({"analytics", "dump", "--data-dir", dir.Path().string()}, out), 1);
  EXPECT_TRUE(out.empty());
}

}  // namespace
