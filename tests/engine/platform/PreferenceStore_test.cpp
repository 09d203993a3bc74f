#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using engine::SqlitePreferenceStore;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  PreferenceStoreTest() {
    char tmpl[] = "/tmp/swayshot-prefs-XXXXXX";
    dir = mkdtemp(tmpl);
    file = dir / "data" / SqlitePreferenceStore::kFileName;
  }
  ~PreferenceStoreTest() override { fs::remove_all(dir); }
  fs::path dir, file;
};

TEST_F(PreferenceStoreTest, KeepsReplacesAndDeletesValuesAcrossReopening) {
  {
    SqlitePreferenceStore store(file);  // creates the folder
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
  EXPECT_EQ(store.GetString("it's'; DROP TABLE prefs; --"), std::string("a\0b", 3));
  EXPECT_TRUE(store.HasKey("empty"));
  EXPECT_FALSE(store.MovedAside());
}

TEST_F(PreferenceStoreTest, UsesTheWriteAheadLog) {
  { SqlitePreferenceStore(file).SetString("k", "v"); }
  // Bytes 18 and 19 of the database header are 2 in WAL mode.
  std::ifstream in(file, std::ios::binary);
  std::string header(20, '\0');
  in.read(header.data(), 20);
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);
}

TEST_F(PreferenceStoreTest, ACorruptDatabaseIsMovedAsideAndReportedNotEmptied) {
  fs::create_directories(file.parent_path());
  const std::string garbage(8192, 'x');
  { std::ofstream(file, std::ios::binary) << garbage; }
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
    for (int i = 0; i < 200; ++i) store.SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 + 100);
    const std::string junk(2000, '\xff');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  testing_support::LogCapture log;
  SqlitePreferenceStore store(file);
  EXPECT_TRUE(store.MovedAside());
  EXPECT_TRUE(fs::exists(*store.MovedAside()));
}

TEST(DataDirectory, OverrideThenXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
  setenv("HOME", "/home/tester", 1);
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(engine::DataDirectory("/given"), fs::path("/given"));
  EXPECT_EQ(engine::DataDirectory(), fs::path("/xdg/swayshot"));
  setenv("XDG_DATA_HOME", "relative/not/allowed", 1);
  EXPECT_EQ(engine::DataDirectory(), fs::path("/home/tester/.local/share/swayshot"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(engine::DataDirectory(), fs::path("/home/tester/.local/share/swayshot"));
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

}  // namespace
