// The headless bot: the real program plays every level of the shipped list to a win, and with
// --miss-first loses the first two levels once each and wins them on the restart; what it says
// it scored is what the game saved. In-process, a level that cannot be finished in its time
// makes it stop and say what it waited for.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessBot.h"
#include "engine/platform/PreferenceStore.h"
#include "tests/app/GameDriver.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

struct GameRun {
  int exit = -1;
  std::string out;
};

// The game itself, its standard output kept in a file of `dir`.
GameRun RunGame(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  const std::string outFile = (dir / "out.txt").string();
  GameRun run;
  run.exit = testing_support::RunProgram(std::string(SWAYSHOT_BINARY_DIR) + "/swayshot", args, outFile);
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  run.out = text.str();
  return run;
}

struct Line {
  int index;
  bool won;
  int score;
};

// The LEVEL lines in order, each checked for its form.
std::vector<Line> Levels(const std::string& out) {
  static const std::regex level(R"(^LEVEL (\d+) (won|lost) score=(-?\d+) sim_s=\d+\.\d\d wall_ms=\d+\.\d$)");
  std::vector<Line> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("LEVEL ", 0) != 0) continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(l, m, level)) << l;
    if (!m.empty()) lines.push_back({std::stoi(m[1]), m[2] == "won", std::stoi(m[3])});
  }
  return lines;
}

std::string Summary(const std::string& out) {
  const auto at = out.find("\nBOT ");
  return at == std::string::npos ? "" : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

int SavedInt(const std::filesystem::path& dir, const char* key) {
  engine::SqlitePreferenceStore store(dir / engine::SqlitePreferenceStore::kFileName);
  const std::string s = store.GetString(key);
  return s.empty() ? 0 : std::stoi(s);
}

// The number of levels in the list of the game scene the program plays (in the assets folder
// it finds, as ctest names it).
int ShippedLevelCount() {
  const char* assets = std::getenv("SWAYSHOT_ASSETS");
  std::ifstream in(std::string(assets && *assets ? assets : SWAYSHOT_SOURCE_DIR "/assets") + "/scenes/game.json");
  const nlohmann::json scene = nlohmann::json::parse(in);
  for (auto& object : scene.at("objects"))
    for (auto& component : object.value("components", nlohmann::json::array()))
      if (component.value("type", "") == "LevelManager") return static_cast<int>(component.at("fields").at("_levels").size());
  return 0;
}

// Every hit scores one or two times the level's number (its index plus one), and the bot
// kills at least one enemy on the way to every win.
void ExpectLevelScores(const std::vector<Line>& lines, const std::filesystem::path& dir) {
  int total = 0;
  for (const Line& l : lines) {
    total += l.score;
    if (l.won) {
      EXPECT_GT(l.score, 0) << "level " << l.index;
      EXPECT_EQ(l.score % (l.index + 1), 0) << "level " << l.index << " scored " << l.score;
    }
  }
  EXPECT_EQ(SavedInt(dir, "ScoreAmount"), total);
}

TEST(BotCampaign, TheProgramWinsEveryLevelOfTheListInOrder) {
  testing_support::TempDir dir("swayshot-bot");
  const int levels = ShippedLevelCount();
  ASSERT_GE(levels, 2);
  const GameRun run = RunGame({"--headless", "--bot", "--seed", "5", "--data-dir", dir.Path().string()}, dir.Path());
  ASSERT_EQ(run.exit, 0) << run.out;
  const std::vector<Line> lines = Levels(run.out);
  ASSERT_EQ(static_cast<int>(lines.size()), levels) << run.out;
  for (int i = 0; i < levels; ++i) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].index, i);
    EXPECT_TRUE(lines[static_cast<std::size_t>(i)].won) << "level " << i;
  }
  EXPECT_EQ(Summary(run.out), "BOT levels=" + std::to_string(levels) + " won=" + std::to_string(levels) + " lost=0");
  EXPECT_EQ(SavedInt(dir.Path(), "LevelsCompleted"), levels);
  ExpectLevelScores(lines, dir.Path());
}

TEST(BotCampaign, AMissedFirstDuelLosesEachLevelOnceAndTheRestartWinsIt) {
  testing_support::TempDir dir("swayshot-bot");
  const GameRun run = RunGame(
      {"--headless", "--bot", "--levels", "2", "--miss-first", "--seed", "5", "--data-dir", dir.Path().string()}, dir.Path());
  ASSERT_EQ(run.exit, 0) << run.out;
  const std::vector<Line> lines = Levels(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  const int order[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};  // index, won
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].index, order[i][0]) << run.out;
    EXPECT_EQ(lines[i].won, order[i][1] == 1) << run.out;
  }
  // The miss comes in the first duel, before anything was killed.
  EXPECT_EQ(lines[0].score, 0);
  EXPECT_EQ(lines[2].score, 0);
  EXPECT_EQ(Summary(run.out), "BOT levels=2 won=2 lost=2");
  EXPECT_EQ(SavedInt(dir.Path(), "LevelsCompleted"), 2);
  ExpectLevelScores(lines, dir.Path());
}

TEST(BotCampaign, ALevelNotFinishedInItsTimeStopsTheBotSayingWhatItWaitedFor) {
  auto store = std::make_shared<testing_support::MemoryStore>();
  testing_support::TestWorld world;
  testing_support::GameDriver game(world, store);
  app::BotOptions options;
  options.playLimitSeconds = 0.2;  // the first level's first duel lies further on
  app::HeadlessBot bot(world, game.Manager(), options);
  std::ostringstream out, err;
  EXPECT_EQ(bot.Run(out, err), 1);
  EXPECT_EQ(out.str(), "BOT levels=1 won=0 lost=0\n");
  EXPECT_NE(err.str().find(
                "bot: level 0 was not finished within 0.2 s of play: waiting for a duel or the end of the level (the runner at "),
            std::string::npos)
      << err.str();
  EXPECT_EQ(store->values.count("LevelsCompleted"), 0u);
}

}  // namespace
