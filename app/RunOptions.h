#pragma once
// The command line of the game.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  bool headless = false;
  std::int64_t frames = -1;          // -1: until the window closes (headless: 600)
  std::uint64_t seed = 0;
  bool seedGiven = false;
  std::string dataDir;               // empty: the XDG data directory
  std::string screenshot;            // write a PNG of the last frame here
  std::string assetsDir;             // empty: the assets folder found next to the program
  bool sample = false;               // the 2D sample game instead of the action game
  bool bot = false;                  // the program plays by itself
};

// Parses argv. Returns the exit code to stop with (help, bad arguments), or nullopt to run.
std::optional<int> ParseRunOptions(int argc, char** argv, RunOptions& out);

}  // namespace app
