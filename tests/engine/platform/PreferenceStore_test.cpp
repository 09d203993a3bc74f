/*
 * Exercises the SQLite-backed key/value store against real files, then the rule that picks the
 * data directory. The fixture gives each test a fresh temporary folder, and the store's path lies
 * one level down in a folder that does not exist yet, so a test either lets the store create it or
 * plants its own content there first. Stores are closed by ending a scope or a temporary before
 * their bytes are read or damaged, and then the same path is opened again. Two outcomes are kept
 * apart: a damaged database is moved aside and replaced by a fresh one, while other open errors
 * throw PreferenceStoreError and leave the file in place.
 */
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::SqlitePreferenceStore;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  PreferenceStoreTest() {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/swayshot-prefs-XXXXXX";
    dir = mkdtemp(tmpl);
    file = dir / "data" / SqlitePreferenceStore::kFileName;
  }
  // A folder that was made unwritable must be writable again by now, or remove_all cannot clear
  // it.
  ~PreferenceStoreTest() override { fs::remove_all(dir); }
  fs::path dir, file;
};

TEST_F(PreferenceStoreTest, KeepsReplacesAndDeletesValuesAcrossReopening) {
  {
    SqlitePreferenceStore store(file);  // creates the folder
    // A missing key reads as "", the same as a stored empty value; only HasKey tells them apart.
    EXPECT_EQ(store.GetString("LevelsCompleted"), "");
    EXPECT_FALSE(store.HasKey("LevelsCompleted"));
    store.SetString("LevelsCompleted", "1");
    store.SetString("LevelsCompleted", "12");
    store.SetString("playerAgreeWithTerm", "true");
    // Keys and values are data, never SQL.
    store.SetString("it's'; DROP TABLE prefs; --", std::string("a\0b", 3));
    store.SetString("empty", "");
    store.DeleteKey("playerAgreeWithTerm");
    store.DeleteKey("never there");
  }
  SqlitePreferenceStore store(file);
  EXPECT_EQ(store.GetString("LevelsCompleted"), "12");
  EXPECT_FALSE(store.HasKey("playerAgreeWithTerm"));
  // The explicit length 3 takes in the embedded NUL. Built from the bare literal, the string would
  // end after "a" and the test could not show that values survive past a NUL.
  EXPECT_EQ(store.GetString("it's'; DROP TABLE prefs; --"), std::string("a\0b", 3));
  EXPECT_TRUE(store.HasKey("empty"));
  EXPECT_FALSE(store.MovedAside());
}

TEST_F(PreferenceStoreTest, UsesTheWriteAheadLog) {
  { SqlitePreferenceStore(file).SetString("k", "v"); }
  // Bytes 18 and 19 of the database header are 2 in WAL mode.
  std::ifstream in(file, std::ios::binary);
  // The zero fill makes a short or failed read show up as 0 at offsets 18 and 19, which fails the
  // checks.
  std::string header(20, '\0');
  in.read(header.data(), 20);
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
}

TEST_F(PreferenceStoreTest, ACorruptDatabaseIsMovedAsideAndReportedNotEmptied) {
  fs::create_directories(file.parent_path());
  const std::string garbage(8192, 'x');
  { std::ofstream(file, std::ios::binary) << garbage; }
  // The capture has to exist before the store, because the move is logged while the store is being
  // constructed.
  testing_support::LogCapture log;
  SqlitePreferenceStore store(file);
  ASSERT_TRUE(store.MovedAside());
  EXPECT_TRUE(log.Contains("moved to")) << (log.Lines().empty() ? "" : log.Lines()[0]);
  std::ifstream aside(*store.MovedAside(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), garbage);
  // The fresh store works.
  store.SetString("k", "v");
  EXPECT_EQ(store.GetString("k"), "v");
}

TEST_F(PreferenceStoreTest, ADatabaseWithADamagedPageIsMovedAsideToo) {
  // Damage a page in the middle of a database with a few pages of content.
  {
    SqlitePreferenceStore store(file);
    // 200 values of 200 bytes make 40000 bytes, which spread over about ten pages of 4096 bytes.
    for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  {
    // Opening with both in and out keeps the existing bytes; out alone would truncate the file.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages this is 100 bytes into the second page. The junk ends at 4096 + 100 +
    // 2000 = 6196, before the third page at 8192, so the header in the first page stays intact.
    f.seekp(4096 + 100);
    const std::string junk(2000, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  testing_support::LogCapture log;
  SqlitePreferenceStore store(file);
  EXPECT_TRUE(store.MovedAside());
  EXPECT_TRUE(fs::exists(*store.MovedAside()));
}

// Takes write access away from a file or folder: by its mode, or (for root, whom modes do not
// stop) by the immutable flag. False when neither works here.
bool SetWritable(const fs::path& p, bool writable) {
  // Read access is enough for the flag calls, and it also opens folders and files whose write
  // permission is already gone.
  const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      // Only the immutable bit changes; the other flags are written back as they were read.
      flags = writable ? flags & ~FS_IMMUTABLE_FL : flags | FS_IMMUTABLE_FL;
      ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
  }
  // The flag has to be cleared before this call when access is given back, because an immutable
  // file refuses a change of mode.
  chmod(p.c_str(), writable ? 0700 : 0500);
  // Judges by the effect, not by the calls above, whose results are ignored. If root asks for
  // false on a file system without the flag, access still succeeds and true == false reports the
  // failure.
  return (access(p.c_str(), W_OK) == 0) == writable;
}

// A file that cannot be opened reads as "", so comparing with non-empty content also catches a
// missing file.
std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool AnythingMovedAside(const fs::path& dir) {
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) return true;
  return false;
}

// Only damage SQLite itself reports moves a store aside. A passing problem ends the start with
// the reason and leaves the player's progress exactly where it was.
TEST_F(PreferenceStoreTest, AnOpenErrorThatIsNotDamageLeavesTheStoreAlone) {
  { SqlitePreferenceStore(file).SetString("LevelsCompleted", "7"); }
  const fs::path data = file.parent_path();
  // Each make returns true only if the obstacle is really in place, and undo removes it. The first
  // case puts a folder where SQLite wants its write-ahead log file.
  struct Case {
    const char* name;
    std::function<bool()> make, undo;
    const char* reason;
  } cases[] = {
      {"a -wal entry that cannot be opened", [&] { return fs::create_directory(fs::path(file.string() + "-wal")); },
       [&] { return fs::remove(fs::path(file.string() + "-wal")); }, "unable to open"},
      {"a read-only file", [&] { return SetWritable(file, false); }, [&] { return SetWritable(file, true); }, "read-only"},
      {"a data directory that cannot be written", [&] { return SetWritable(data, false); }, [&] { return SetWritable(data, true); },
       "cannot be written"},
  };
  for (auto& c : cases) {
    // Read anew for each case, since the reopening at the end of the previous round may have
    // touched the file.
    const std::string before = Contents(file);
    if (!c.make()) {
      c.undo();
      ADD_FAILURE() << "cannot set up " << c.name;
      continue;
    }
    try {
      SqlitePreferenceStore store(file);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const engine::PreferenceStoreError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
    // Undone before the checks, because the last one opens the store again outside the try block.
    c.undo();
    EXPECT_EQ(Contents(file), before) << c.name;
    EXPECT_FALSE(AnythingMovedAside(data)) << c.name;
    EXPECT_EQ(SqlitePreferenceStore(file).GetString("LevelsCompleted"), "7") << c.name;
  }
}

// A data directory that cannot be written and holds no store yet is named as the reason.
TEST_F(PreferenceStoreTest, AnUnwritableDataDirectoryIsNamed) {
  fs::create_directories(file.parent_path());
  if (!SetWritable(file.parent_path(), false)) GTEST_SKIP() << "cannot take write access away here";
  try {
    SqlitePreferenceStore store(file);
    ADD_FAILURE() << "opened";
  } catch (const engine::PreferenceStoreError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("the folder " + file.parent_path().string() + " cannot be written"), std::string::npos) << what;
    EXPECT_NE(what.find("--data-dir"), std::string::npos) << what;
    EXPECT_EQ(what.find("moved aside"), std::string::npos) << what;
  }
  // Without this the fixture's destructor could not delete the folder.
  SetWritable(file.parent_path(), true);
}

TEST_F(PreferenceStoreTest, ADamagedStoreMovesAsideWithItsRollbackJournal) {
  fs::create_directories(file.parent_path());
  { std::ofstream(file, std::ios::binary) << std::string(8192, 'x'); }
  { std::ofstream(file.string() + "-journal", std::ios::binary) << "journal"; }
  testing_support::LogCapture log;
  SqlitePreferenceStore store(file);
  ASSERT_TRUE(store.MovedAside());
  // SQLite pairs a journal with its database by name, so the journal must take the moved file's
  // new name. Left behind, it would be taken for the fresh store's own.
  EXPECT_EQ(Contents(store.MovedAside()->string() + "-journal"), "journal");
  EXPECT_FALSE(fs::exists(file.string() + "-journal"));
  store.SetString("k", "v");
  EXPECT_EQ(store.GetString("k"), "v");
}

// Two copies of the game started together on a fresh data directory both open the store.
TEST_F(PreferenceStoreTest, TwoCopiesStartedAtOnceBothOpenAFreshStore) {
  constexpr int kRounds = 30;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path f = dir / ("race-" + std::to_string(round)) / SqlitePreferenceStore::kFileName;
    // Fixed before the forks, so both children wake at the same moment; the 20 ms leave time to
    // create them.
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    pid_t kids[2];
    for (pid_t& kid : kids) {
      kid = fork();
      ASSERT_GE(kid, 0);
      if (kid == 0) {
        std::this_thread::sleep_until(start);
        try {
          SqlitePreferenceStore s(f);
          s.SetString("k", "v");
          // _exit ends the child at once, so it never runs the rest of the test or the fixture's
          // cleanup on the shared folder.
          _exit(0);
        } catch (...) {
          _exit(1);
        }
      }
    }
    for (pid_t kid : kids) {
      int status = 0;
      waitpid(kid, &status, 0);
      // A child killed by a signal counts as a failure too, not just one that exits with 1.
      failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(DataDirectory, OverrideThenXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied, because the setenv calls below may invalidate the pointers getenv returned.
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(engine::DataDirectory("/given"), fs::path("/given"));
  EXPECT_EQ(engine::DataDirectory(), fs::path("/xdg/swayshot"));
  setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  EXPECT_EQ(engine::DataDirectory(), fs::path("/home/tester/.local/share/swayshot"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(engine::DataDirectory(), fs::path("/home/tester/.local/share/swayshot"));
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

}  // namespace
