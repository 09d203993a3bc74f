#include "app/RunOptions.h"

#include <charconv>
#include <iostream>
#include <limits>

#include <CLI/CLI.hpp>

#include "engine/platform/FrameLoop.h"

namespace app {

namespace {

// A whole decimal number from `min` to `max`, nothing else (no sign on an unsigned value, no
// fraction, no wrap-around); the message says what was given and what is expected.
template <class T>
CLI::Validator WholeNumber(const std::string& what, T min, T max) {
  const std::string expected = "expected " + what + " from " + std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        T v{};
        const char* end = text.data() + text.size();
        // from_chars skips no spaces and stops at the first character that does not fit: for 12x
        // the pointer is left on the x, short of the end, and the text is refused.
        const auto r = std::from_chars(text.data(), end, v);
        if (text.empty() || r.ptr != end || r.ec == std::errc::invalid_argument) return expected + ", got '" + text + "'";
        // A number too large for the type still has all its digits consumed, so it passes the
        // check above and is caught by its error code. A 0 given to --frames parses well and fails
        // on the minimum of 1.
        if (r.ec == std::errc::result_out_of_range || v < min || v > max) return expected + ", got " + text;
        return {};
      },
      what);
}

}  // namespace

std::optional<int> ParseRunOptions(int argc, char** argv, RunOptions& out) {
  CLI::App cli{"Swayshot: run, aim, one tap fires."};
  cli.add_flag("--headless", out.headless, "Run the frame loop without a window");
  cli.add_option("--frames", out.frames, "Stop after this many frames")
      ->check(WholeNumber<std::int64_t>("a number of frames", 1, std::numeric_limits<std::int64_t>::max()));
  auto* seed = cli.add_option("--seed", out.seed, "Seed of the random generator")
                   ->check(WholeNumber<std::uint64_t>("a seed", 0, std::numeric_limits<std::uint64_t>::max()));
  cli.add_option("--data-dir", out.dataDir, "Where saved data lives (default: the XDG data directory)");
  cli.add_option("--screenshot", out.screenshot, "Write a PNG of the last frame to this path")
      ->check(CLI::Validator(
          [](std::string& t) {
            return t.empty() ? std::string("expected a path for the PNG file, got an empty one") : std::string();
          },
          "PATH"));
  cli.add_option("--assets", out.assetsDir, "The assets folder (default: found next to the program)");
  cli.add_flag("--sample", out.sample, "Play the 2D sample game in the shell's screens");
  // The bot plays until its levels are won, headless; a frame count would cut it short. In a
  // browser there is no headless run: the bot plays in the page, rendered.
  auto* bot = cli.add_flag("--bot", out.bot, "Play the game (or with --sample the sample) headless as a player would")
                  ->excludes("--frames");
  if (!engine::FramesDrivenByHost()) bot->needs("--headless");
  cli.add_option("--levels", out.botLevels, "Levels the bot wins before it stops (default: every level once)")
      ->check(WholeNumber<std::int32_t>("a number of levels", 1, std::numeric_limits<std::int32_t>::max()))
      ->needs(bot)
      ->excludes("--sample");
  cli.add_flag("--miss-first", out.botMissFirst, "The bot misses the first duel of each level once, then plays it again")
      ->needs(bot)
      ->excludes("--sample");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e, std::cout, std::cerr);
  }
  out.seedGiven = seed->count() > 0;
  return std::nullopt;
}

}  // namespace app
