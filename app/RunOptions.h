#pragma once
// The command line of the game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  bool headless = false;
  std::int64_t frames = -1;  // -1: until the window closes (headless: 600)
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string dataDir;          // empty: the XDG data directory
  std::string screenshot;       // write a PNG of the last frame here
  std::string assetsDir;        // empty: the assets folder found next to the program
  bool bot = false;             // play the game headless through its taps (needs --headless)
  std::int32_t botLevels = -1;  // levels the bot wins before it stops (-1: every level once)
  bool botMissFirst = false;    // the bot misses the first duel of each level once
  bool botMonkey = false;       // the bot plays as a careless player and hunts for faults
  bool sample = false;          // the 2D sample game instead of the action game
  std::string replay;           // play this replay back and check it, instead of playing
};

// Parses argv. Returns the exit code to stop with (help, bad arguments), or nullopt to run.
std::optional<int> ParseRunOptions(int argc, char** argv, RunOptions& out);

}  // namespace app
