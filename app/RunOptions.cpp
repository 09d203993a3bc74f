#include "app/RunOptions.h"

#include <iostream>

#include <CLI/CLI.hpp>

namespace app {

std::optional<int> ParseRunOptions(int argc, char** argv, RunOptions& out) {
  CLI::App cli{"Swayshot: run, aim, one tap fires."};
  cli.add_flag("--headless", out.headless, "Run the frame loop without a window");
  cli.add_option("--frames", out.frames, "Stop after this many frames")->check(CLI::PositiveNumber);
  auto* seed = cli.add_option("--seed", out.seed, "Seed of the random generator");
  cli.add_option("--data-dir", out.dataDir, "Where saved data lives (default: the XDG data directory)");
  cli.add_option("--screenshot", out.screenshot, "Write a PNG of the last frame to this path");
  cli.add_option("--assets", out.assetsDir, "The assets folder (default: found next to the program)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e, std::cout, std::cerr);
  }
  out.seedGiven = seed->count() > 0;
  return std::nullopt;
}

}  // namespace app
