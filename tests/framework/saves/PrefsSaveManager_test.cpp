/*
 * Checks how values travel through the save manager into a preference store and back: as JSON
 * text, within the call, and as the type's default when the text is missing or unusable. The
 * fixture keeps a SQLite store in a temporary folder and can reopen it, so that tests read what
 * reached the disk. One test kills a writing process to see that confirmed writes last, and
 * another uses a store that throws on writing. Captured log lines show which outcomes are reported
 * and which stay silent.
 */
#include "framework/saves/PrefsSaveManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "engine/platform/PreferenceStore.h"

#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Tavrin::Services::Saves::PrefsSaveManager;

template <class T>
T Get(PrefsSaveManager& m, const std::string& key) {
  auto task = m.GetAsync<T>(key);
  EXPECT_TRUE(task.IsCompleted());  // completes within the call
  return task.Result();
}

class SaveManagerTest : public ::testing::Test {
 protected:
  SaveManagerTest() {
    char tmpl[] = "/tmp/swayshot-saves-XXXXXX";
    dir = mkdtemp(tmpl);
    Open();
  }
  ~SaveManagerTest() override {
    store.reset();
    fs::remove_all(dir);
  }
  void Open() {
    // Closes the old connection first, so that the file is not open twice. The manager then has to
    // be given the new store, as the old object is gone.
    store.reset();
    store = std::make_unique<engine::SqlitePreferenceStore>(dir / "prefs.sqlite3");
    saves.SetStore(*store);
  }
  fs::path dir;
  std::unique_ptr<engine::SqlitePreferenceStore> store;
  PrefsSaveManager saves;
};

TEST_F(SaveManagerTest, AFreshInstallReadsTheDefaults) {
  testing_support::LogCapture log;
  EXPECT_EQ(Get<std::int32_t>(saves, "LevelsCompleted"), 0);
  EXPECT_EQ(Get<std::int32_t>(saves, "ScoreAmount"), 0);
  EXPECT_FALSE(Get<bool>(saves, "playerAgreeWithTerm"));
  EXPECT_EQ(Get<std::string>(saves, "name"), "");
  EXPECT_TRUE(log.Lines().empty());  // a missing key is no problem worth a line
}

TEST_F(SaveManagerTest, WritesJsonTextAndReadsItBackAfterReopening) {
  auto a = saves.SetAsync<std::int32_t>("LevelsCompleted", 12);
  auto b = saves.SetAsync<bool>("playerAgreeWithTerm", true);
  auto c = saves.SetAsync<std::int32_t>("ScoreAmount", -3);
  auto d = saves.SetAsync<std::string>("name", "say \"hi\"");
  EXPECT_TRUE(a.IsCompleted() && b.IsCompleted() && c.IsCompleted() && d.IsCompleted());
  EXPECT_EQ(store->GetString("LevelsCompleted"), "12");
  EXPECT_EQ(store->GetString("playerAgreeWithTerm"), "true");
  EXPECT_EQ(store->GetString("ScoreAmount"), "-3");
  EXPECT_EQ(store->GetString("name"), "\"say \\\"hi\\\"\"");
  Open();
  EXPECT_EQ(Get<std::int32_t>(saves, "LevelsCompleted"), 12);
  EXPECT_TRUE(Get<bool>(saves, "playerAgreeWithTerm"));
  EXPECT_EQ(Get<std::int32_t>(saves, "ScoreAmount"), -3);
  EXPECT_EQ(Get<std::string>(saves, "name"), "say \"hi\"");
  // Deleting the key directly in the store shows that the manager keeps no copy of its own: the 12
  // read just before becomes 0.
  store->DeleteKey("LevelsCompleted");
  EXPECT_EQ(Get<std::int32_t>(saves, "LevelsCompleted"), 0);
}

TEST_F(SaveManagerTest, TextThatIsNotJsonOfTheTypeReadsAsTheDefaultWithAWarning) {
  struct Case {
    const char* stored;
    bool asBool;  // read as bool, else as int
  };
  // Nothing is converted: 12.7 is not cut to 12, 12 is not taken as true, and a quoted "12" is no
  // number. 2147483648 is one above the highest 32-bit integer.
  const Case cases[] = {{"abc", false}, {"true", false}, {"12.7", false}, {"2147483648", false}, {"\"12\"", false},
                        {"{", false},   {"12", true},    {"null", true},  {"\"true\"", true}};
  for (const Case& c : cases) {
    store->SetString("k", c.stored);
    testing_support::LogCapture log;
    if (c.asBool)
      EXPECT_FALSE(Get<bool>(saves, "k")) << c.stored;
    else
      EXPECT_EQ(Get<std::int32_t>(saves, "k"), 0) << c.stored;
    ASSERT_EQ(log.types.size(), 1u) << c.stored;
    EXPECT_EQ(log.types[0], engine::LogType::Warning) << c.stored;
  }
  // The lowest 32-bit integer is still accepted. The expected value is written as -2147483647 - 1
  // since 2147483648 does not fit an int.
  store->SetString("k", "-2147483648");
  EXPECT_EQ(Get<std::int32_t>(saves, "k"), -2147483647 - 1);
}

// A value of megabytes costs its warning no more than a short one: a head and the length.
TEST_F(SaveManagerTest, AHugeStoredValueIsQuotedByItsHeadAndLength) {
  // 20 * 1024 * 1024 is 20971520, and the two quotes make 20971522, the byte count the warning
  // must name.
  std::string huge(20 * 1024 * 1024 + 2, 'a');  // a JSON string of 20 MB
  huge.front() = huge.back() = '"';
  store->SetString("LevelsCompleted", huge);
  testing_support::LogCapture log;
  EXPECT_EQ(Get<std::int32_t>(saves, "LevelsCompleted"), 0);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_LT(log.Lines()[0].size(), 200u);
  EXPECT_NE(log.Lines()[0].find("'LevelsCompleted' is '\"aaaa"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("(20971522 bytes), not a 32-bit integer"), std::string::npos) << log.Lines()[0];
}

// A stored value nested far too deep (hand-edited, damaged) reads as the default with a
// warning naming the key and the depth, as often as it is read: the game keeps starting.
TEST_F(SaveManagerTest, DeeplyNestedStoredTextReadsAsTheDefault) {
  // 65 levels is one past the limit of 64. The far deeper texts could exhaust the stack of a
  // parser that calls itself once per level.
  for (const std::string& deep : {std::string(100000, '[') + std::string(100000, ']'), std::string(300000, '['),
                                  std::string(65, '[') + std::string(65, ']')}) {
    store->SetString("LevelsCompleted", deep);
    for (int run = 0; run < 2; ++run) {
      testing_support::LogCapture log;
      EXPECT_EQ(Get<std::int32_t>(saves, "LevelsCompleted"), 0);
      EXPECT_FALSE(Get<bool>(saves, "LevelsCompleted"));
      ASSERT_EQ(log.Lines().size(), 2u);
      if (deep.back() == ']') {
        EXPECT_NE(log.Lines()[0].find("'LevelsCompleted' is nested deeper than 64 levels"), std::string::npos) << log.Lines()[0];
      }
    }
  }
}

TEST_F(SaveManagerTest, EveryCompletedSetSurvivesSigkillOfTheWriter) {
  // An SQLite connection must not be carried across fork(), so the parent's is closed first and
  // the child opens its own.
  store.reset();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    try {
      engine::SqlitePreferenceStore own(dir / "prefs.sqlite3");
      PrefsSaveManager writer;
      writer.SetStore(own);
      for (std::int32_t i = 0;; ++i) {
        auto task = writer.SetAsync<std::int32_t>("key" + std::to_string(i), i * 7);
        // _exit skips the exit handlers and buffered output the child inherited from the test
        // program. The codes 2, 3 and 4 tell apart a failed save, a failed report and an
        // exception.
        if (!task.IsCompleted() || task.IsFaulted()) _exit(2);
        // Reported only once the write has completed.
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    } catch (...) {
      _exit(4);
    }
  }
  // With its own copy of the write end open, the parent would never see end of file, and the
  // reading after the kill would block forever.
  close(fds[1]);
  std::int32_t last = -1, v = 0;
  // 150 reports cover i from 0 to 149, hence the lower bound on last below.
  int n = 0;
  while (n < 150 && read(fds[0], &last, sizeof last) == sizeof last) ++n;
  kill(pid, SIGKILL);
  while (read(fds[0], &v, sizeof v) == sizeof v) last = v;  // confirmations sent before the kill
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
  ASSERT_GE(last, 149);

  testing_support::LogCapture log;
  Open();
  EXPECT_FALSE(store->MovedAside());
  // Only reported keys are checked; the write under way at the kill may or may not have landed.
  for (std::int32_t i = 0; i <= last; ++i) ASSERT_EQ(Get<std::int32_t>(saves, "key" + std::to_string(i)), i * 7) << i;
  EXPECT_TRUE(log.Lines().empty());
}

// A store whose writes fail, as a full disk would.
struct FailingStore : engine::PreferenceStore {
  std::string GetString(std::string_view) override { return "7"; }
  bool HasKey(std::string_view) override { return true; }
  void SetString(std::string_view, std::string_view) override { throw engine::PreferenceStoreError("disk full"); }
  void DeleteKey(std::string_view) override {}
};

TEST(SaveManagerFailure, AWriteThatFailsIsReportedNotCompletedAsSuccess) {
  FailingStore store;
  PrefsSaveManager saves;
  saves.SetStore(store);
  testing_support::LogCapture log;
  // The store's exception does not leave SetAsync: it ends up in the task, which comes back
  // completed and faulted, so a caller has to look at IsFaulted and not only at IsCompleted.
  auto task = saves.SetAsync<std::int32_t>("LevelsCompleted", 3);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_TRUE(task.IsFaulted());
  EXPECT_TRUE(log.Contains("disk full"));
}

}  // namespace
