// swayshot-tools validate holds every level to the level rules: each broken level under
// tests/tools/levels/ breaks one rule and is refused with exactly its problems, each naming the
// file, the object and what was expected; the playable level they are all made from passes.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the built swayshot-tools program on one level at a time and compares its exit code and its
// standard error with what is expected. Validate sends standard error to a file in a temporary
// folder and splits it into lines, which both tests then check. The exit code stays -1 when the
// program can't start or is ended by a signal, so a crash matches neither the 0 nor the 1 they
// expect.
struct Validated {
  int exit = -1;
  std::vector<std::string> problems;  // the lines on standard error
};

Validated Validate(const std::string& level) {
  // Lives until the function returns, so the error file is still there when it is read.
  testing_support::TempDir dir("swayshot-rules");
  const std::string errFile = (dir.Path() / "err.txt").string();
  Validated v;
  // Waits for the program to end, so the file is complete before it is opened. The tests/tools
  // folder stands in as the assets folder, which makes "levels/" resolve to the test levels.
  v.exit = testing_support::RunProgram(std::string(SWAYSHOT_BINARY_DIR) + "/swayshot-tools",
                                       {"validate", "--assets", SWAYSHOT_SOURCE_DIR "/tests/tools", "levels/" + level}, "/dev/null",
                                       errFile);
  std::ifstream in(errFile);
  for (std::string line; std::getline(in, line);) v.problems.push_back(line);
  return v;
}

// Whole lists are compared, so an extra, missing or reordered problem fails. The boss with 3 hit
// points needs 3 - 1 = 2 teleport points and 3 duels; it has 1 and 2, hence two problems.
TEST(LevelRules, EachBrokenLevelIsRefusedWithItsOwnProblemsNamingTheObject) {
  struct Case {
    const char* file;
    std::vector<std::string> problems;
  } cases[] = {
      {"no_first_track.json",
       {"levels/no_first_track.json: Yard: Level._firstTrack is not set: expected the track the runner starts on"}},
      {"unreachable_track.json",
       {"levels/unreachable_track.json: Yard/Far lane: is never reached: expected every track on the runner's way, which runs "
        "'Lane' -> 'Yard lane' (each track leads to the one whose start point is nearest its end)"}},
      {"zone_without_enemy.json",
       {"levels/zone_without_enemy.json: Yard/Duel zone: ShootingZone._targetEnemy is not set: expected the enemy of the duel"}},
      {"enemy_off_layer.json",
       {"levels/enemy_off_layer.json: Yard/Guard/Head: is on layer 0: expected the enemy layer (7), as the enemy of 'Duel zone'"}},
      {"no_winning_zone.json",
       {"levels/no_winning_zone.json: Yard: is won by reaching a winning zone (Level._winCon 0) but holds no active WinningZone: "
        "expected one on the runner's way"}},
      {"enemy_without_duel.json",
       {"levels/enemy_without_duel.json: Yard/Sentry: is the enemy of no shooting zone: expected a duel against every enemy of a "
        "level won by defeating them all"}},
      {"boss_short_of_points.json",
       {"levels/boss_short_of_points.json: Yard/Boss: has 1 teleport point(s) for 3 hit points: expected at least 2, one for every "
        "hit it can survive",
        "levels/boss_short_of_points.json: Yard/Boss: is the enemy of 2 shooting zone(s) for 3 hit points: expected at least 3, a "
        "duel for every hit it can take"}},
      {"enemy_in_mid_air.json",
       {"levels/enemy_in_mid_air.json: Yard/Guard: stands on nothing (feet at 7.00, 2.15, 3.00): expected a floor, a roof or a "
        "deck under them, within 0.3 below"}},
  };
  for (const Case& c : cases) {
    const Validated v = Validate(c.file);
    EXPECT_EQ(v.exit, 1) << c.file;
    EXPECT_EQ(v.problems, c.problems) << c.file;
  }
}

TEST(LevelRules, ThePlayableLevelTheBrokenOnesAreMadeFromPasses) {
  const Validated v = Validate("playable.json");
  EXPECT_EQ(v.exit, 0);
  // The message is evaluated only on failure, when the list has a first line to show.
  EXPECT_TRUE(v.problems.empty()) << v.problems.front();
}

}  // namespace
