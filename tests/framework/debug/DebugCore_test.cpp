// The command line's parser: the verb picks the command type, positional values and options
// fill it, and what the parser refuses runs nothing and shows its error and help text in the
// console and on standard error. The command extender fills the list from asset data.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "framework/debug/CommandType.h"
#include "tests/framework/debug/ConsoleFixture.h"

namespace {

using Tavrin::Debug::DebugCore;
using Tavrin::Debug::Commands::CommandType;
using Tavrin::Debug::Commands::ICommand;

struct Ran {
  std::string what, times;
};
// Global because the core builds the command from its type, so a test never holds the object that
// ran. It must be cleared before each command whose effect is checked.
std::vector<Ran> gRan;

class RecordCommand : public ICommand {
 public:
  void SetWhat(const std::string& v) { _what = v; }
  void SetTimes(const std::string& v) { _times = v; }
  void Execute(engine::di::SignalBus&) override { gRan.push_back({_what, _times}); }

 private:
  // "once" stands for an option not given. It lets the cases tell a missing --times from an empty
  // one, which leaves "".
  std::string _what, _times = "once";
};

class FailingCommand : public ICommand {
 public:
  // Throws after the parser has accepted the line, which is a different path from a refused
  // command: the core has to catch this and report it.
  void Execute(engine::di::SignalBus&) override { throw std::logic_error("the signal is not declared here"); }
};

// The positional value is required and the option is not: "record" alone is refused with "what is
// required", while a line without --times runs.
CommandType RecordType() {
  return CommandType::Of<RecordCommand>("RecordCommand", "record", "Records what it is given")
      .Positional("what", "what to record", &RecordCommand::SetWhat)
      .Option("times", "how often", &RecordCommand::SetTimes);
}

TEST(DebugCore, RunsTheCommandTheVerbNamesAndRefusesWhatTheParserCannotRead) {
  testing_support::ConsoleWorld w;
  // The type list is static and already holds the extender's "signal"; these two go behind it. The
  // next ConsoleWorld clears the list, so they do not leak into its test.
  DebugCore::CommandTypes().push_back(RecordType());
  DebugCore::CommandTypes().push_back(CommandType::Of<FailingCommand>("FailingCommand", "fail", "Always fails"));
  struct Case {
    const char* command;
    std::vector<std::string> ran;  // what, times
    const char* errorPart;         // in the error line (and on standard error); null: none
  };
  // Quotes join words and are removed, the other kind of quote inside them is kept, and a
  // backslash takes the next character literally. Columns count from 1: in the open-quote cases
  // "record" and the space take 7 characters, so the quote stands at column 8.
  const Case cases[] = {
      {"record ammo", {"ammo", "once"}, nullptr},
      {"  record ammo\t", {"ammo", "once"}, nullptr},
      {"record ammo --times 3", {"ammo", "3"}, nullptr},
      {"", {}, "A subcommand is required"},
      {"   ", {}, "A subcommand is required"},
      {"reload ammo", {}, "reload"},
      {"Record ammo", {}, "Record"},
      {"record", {}, "what is required"},
      {"record ammo clips", {}, "clips"},
      {"record  ammo", {"ammo", "once"}, nullptr},  // a run of spaces parts two words, no empty one between
      {"record \"ammo clips\"", {"ammo clips", "once"}, nullptr},
      {"record 'a \"b\"' --times \"\"", {"a \"b\"", ""}, nullptr},
      {"record a\\ b", {"a b", "once"}, nullptr},
      {"record \"say \\\"hi\\\"\"", {"say \"hi\"", "once"}, nullptr},
      {"record \"ammo", {}, "open double quote at column 8"},
      {"record 'ammo", {}, "open single quote at column 8"},
      {"fail", {}, "the signal is not declared here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.command + "\"");
    gRan.clear();
    testing_support::LogCapture log;
    testing::internal::CaptureStderr();
    w.core->Execute(c.command);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.ran.empty()) {
      EXPECT_TRUE(gRan.empty());
    } else {
      ASSERT_EQ(gRan.size(), 1u);
      EXPECT_EQ(gRan[0].what, c.ran[0]);
      EXPECT_EQ(gRan[0].times, c.ran[1]);
    }
    if (!c.errorPart) {
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    ASSERT_FALSE(log.Lines().empty());
    const std::string& line = log.Lines().back();
    EXPECT_NE(line.find(c.errorPart), std::string::npos) << line;
    EXPECT_TRUE(log.types.back() == engine::LogType::Error || log.types.back() == engine::LogType::Exception);
    // "fail" parsed well and threw in Execute, so the checks on the parser's messages below do not
    // apply to it.
    if (std::string(c.command) != "fail") {
      // CLI11's help comes with its error: the verbs, or the refused verb's own usage.
      if (line.find("quote") == std::string::npos) {
        EXPECT_NE(line.find("record"), std::string::npos) << line;
      }
      EXPECT_NE(err.find(c.errorPart), std::string::npos) << err;
      EXPECT_EQ(w.ShownLines().back(), line);  // the console shows it too
    }
  }
}

TEST(DebugCore, AskedForHelpItShowsTheVerbsAndRunsNothing) {
  testing_support::ConsoleWorld w;
  DebugCore::CommandTypes().push_back(RecordType());
  testing_support::LogCapture log;
  testing::internal::CaptureStderr();
  w.core->Execute("--help");
  // Ends the capture and drops the text; googletest allows one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(log.Lines().size(), 1u);
  // Help that was asked for is an answer, not a mistake, so it is logged as plain Log rather than
  // Error.
  EXPECT_EQ(log.types[0], engine::LogType::Log);
  EXPECT_NE(log.Lines()[0].find("Records what it is given"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[0].find("signal"), std::string::npos) << log.Lines()[0];  // from the extender
}

TEST(DebugCore, WithoutItsBusACommandIsReportedAndNotRun) {
  testing_support::ConsoleWorld w;
  DebugCore::CommandTypes().push_back(RecordType());
  gRan.clear();
  // Shares the static type list, so the verb is known and the bus is the one thing lacking.
  DebugCore loose;  // never injected
  testing_support::LogCapture log;
  loose.Execute("record ammo");
  EXPECT_TRUE(gRan.empty());
  EXPECT_TRUE(log.Contains("no signal bus"));
}

TEST(CommandsExtender, EachEnablingLogsItselfAndAppendsItsTypesAgainAndAFirstVerbWins) {
  testing_support::ConsoleWorld w;  // the scene enabled the shipped extender once
  // The world's constructor clears the list before the scene enables the extender, so it holds
  // exactly one type whatever ran before.
  ASSERT_EQ(DebugCore::CommandTypes().size(), 1u);
  EXPECT_EQ(DebugCore::CommandTypes()[0].verb, "signal");
  testing_support::LogCapture log;
  // Enabling appends without looking for duplicates, so the list goes from 1 to 2 entries with the
  // same verb.
  w.extender->OnEnable();
  EXPECT_EQ(DebugCore::CommandTypes().size(), 2u);
  EXPECT_TRUE(log.Contains("CommandsExtenderSO"));
  // Twice the same verb still parses.
  w.core->Execute("signal win");
  EXPECT_FALSE(log.Contains("error"));
}

TEST(CommandsExtender, AssetDataNamingNoRegisteredCommandTypeIsRefusedWithTheField) {
  testing_support::ConsoleWorld w;
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "swayshot-extender";
  std::filesystem::create_directories(root / "configs");
  // The stream is a temporary: it closes, and so flushes, at the end of this statement, before the
  // database reads the file. The second name is the unknown one, hence index 1 in the expected
  // field path.
  std::ofstream(root / "configs/bad.json")
      << R"({"type": "CommandsExtenderSO", "fields": {"_additionalCommandTypes": ["SignalCommand", "TeleportCommand"]}})";
  engine::AssetDatabase db(w, root);
  try {
    db.LoadConfig<TavrinDemo::Debug::CommandsExtenderSO>("configs/bad.json");
    FAIL() << "loaded";
  } catch (const engine::AssetError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("configs/bad.json"), std::string::npos) << what;
    EXPECT_NE(what.find("_additionalCommandTypes/1"), std::string::npos) << what;
    EXPECT_NE(what.find("TeleportCommand"), std::string::npos) << what;
    EXPECT_NE(what.find("SignalCommand"), std::string::npos) << what;  // what it could be
  }
  std::filesystem::remove_all(root);
}

}  // namespace
