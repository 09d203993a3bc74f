// The game's command line: every refusal says what was wrong and what is expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunOptions.h"

namespace {

// What one parse left behind. A value in exit means the program should end with that code; an
// empty one means it should go on and run with the options.
struct Parsed {
  std::optional<int> exit;
  std::string err;
  app::RunOptions options;
};

// Takes the arguments by value because argv needs pointers to writable characters, and these
// strings own them for the length of the call.
Parsed Parse(std::vector<std::string> args) {
  // The program's name must go in before the pointers are taken, since inserting moves the strings
  // and may reallocate the vector.
  args.insert(args.begin(), "swayshot");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Parsed p;
  testing::internal::CaptureStderr();
  p.exit = app::ParseRunOptions(static_cast<int>(argv.size()), argv.data(), p.options);
  // Fetching the text also ends the capture, so each call to Parse starts with an empty one.
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

TEST(RunOptions, RefusesBadValuesNamingWhatIsExpected) {
  // The message is searched for as a part of the output, so a row may give just its ending. Whole
  // numbers outside the range are echoed bare and text that does not parse is quoted; a negative
  // seed counts as the latter.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--frames", "0"}, "--frames: expected a number of frames from 1 to 9223372036854775807, got 0"},
      {{"--frames", "abc"}, "--frames: expected a number of frames from 1 to 9223372036854775807, got 'abc'"},
      {{"--frames", "2.5"}, "got '2.5'"},
      {{"--frames", "99999999999999999999"}, "got 99999999999999999999"},
      {{"--seed", "-1"}, "--seed: expected a seed from 0 to 18446744073709551615, got '-1'"},
      {{"--seed", "18446744073709551616"}, "got 18446744073709551616"},
      {{"--screenshot", ""}, "--screenshot: expected a path for the PNG file, got an empty one"},
      {{"--headless", "--bot", "--levels", "0"}, "--levels: expected a number of levels from 1 to 2147483647, got 0"},
      {{"--headless", "--bot", "--levels", "two"}, "got 'two'"},
      {{"--bot"}, "--bot requires --headless"},
      {{"--headless", "--levels", "2"}, "--levels requires --bot"},
      {{"--headless", "--miss-first"}, "--miss-first requires --bot"},
      {{"--headless", "--bot", "--frames", "9"}, "--frames excludes --bot"},
      {{"--headless", "--monkey"}, "--monkey requires --bot"},
      {{"--headless", "--bot", "--monkey", "--miss-first"}, "--miss-first excludes --monkey"},
  };
  for (auto& c : cases) {
    const Parsed p = Parse(c.args);
    // Asserted, not expected, because the next line dereferences the optional.
    ASSERT_TRUE(p.exit) << c.args[0] << " " << c.args.back();
    EXPECT_NE(*p.exit, 0) << c.args.back();
    EXPECT_NE(p.err.find(c.message), std::string::npos) << c.args.back() << " -> " << p.err;
    EXPECT_EQ(p.err.find("179769"), std::string::npos) << p.err;
  }
}

TEST(RunOptions, TakesGoodValues) {
  const Parsed p = Parse({"--headless", "--frames", "30", "--seed", "18446744073709551615", "--screenshot", "a.png"});
  ASSERT_FALSE(p.exit) << p.err;
  EXPECT_EQ(p.options.frames, 30);
  // The largest 64-bit unsigned value must arrive whole; passing through a signed or floating type
  // on the way would change it.
  EXPECT_EQ(p.options.seed, 18446744073709551615u);
  EXPECT_TRUE(p.options.seedGiven);
  EXPECT_EQ(p.options.screenshot, "a.png");
  EXPECT_FALSE(p.options.bot);

  const Parsed bot = Parse({"--headless", "--bot", "--levels", "13", "--miss-first", "--seed", "4"});
  ASSERT_FALSE(bot.exit) << bot.err;
  EXPECT_TRUE(bot.options.bot);
  EXPECT_EQ(bot.options.botLevels, 13);
  EXPECT_TRUE(bot.options.botMissFirst);
  // Without further flags the bot's other options must keep their defaults.
  const Parsed plain = Parse({"--headless", "--bot"});
  ASSERT_FALSE(plain.exit) << plain.err;
  EXPECT_EQ(plain.options.botLevels, -1);  // every level of the list once
  EXPECT_FALSE(plain.options.botMissFirst);
  EXPECT_FALSE(plain.options.botMonkey);
  // A seed goes with the monkey, unlike --miss-first, which the table above shows being refused.
  const Parsed monkey = Parse({"--headless", "--bot", "--monkey", "--seed", "8"});
  ASSERT_FALSE(monkey.exit) << monkey.err;
  EXPECT_TRUE(monkey.options.botMonkey);
  EXPECT_EQ(monkey.options.seed, 8u);
}

}  // namespace
