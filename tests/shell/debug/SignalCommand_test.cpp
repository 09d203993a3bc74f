// The console's `signal` verb on the shipped debug screen: each name fires its common signal,
// to the handlers of its own type only; a name not in the table, no name or another verb
// fires nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/debug/SignalCommand.h"
#include "signals/CommonSignals.h"
#include "tests/framework/debug/ConsoleFixture.h"

namespace {

using namespace TavrinDemo::Signals::Common;

// Every common signal the command can fire, by the name it has in the table, and what any
// handler of the marker interface heard.
struct Heard {
  std::vector<std::string> fired;
  int loggable = 0;
  bool lastChance = true;
  CallSource source = CallSource::Restart;

  void Win() { fired.push_back("win"); }
  void Lost(const LostSignal& s) {
    fired.push_back("lost");
    lastChance = s.IsLastChanceAvailable;
  }
  void Pause() { fired.push_back("pause"); }
  void Unpause() { fired.push_back("unpause"); }
  void Settings() { fired.push_back("settings"); }
  void Enter(const EnterGameSignal& s) {
    fired.push_back("enterGame");
    source = s.Source();
  }
  void Menu() { fired.push_back("exitGame"); }
  void Any() { ++loggable; }

  void Listen(engine::di::SignalBus& bus) {
    bus.Subscribe<WinSignal>(this, &Heard::Win);
    bus.Subscribe<LostSignal>(this, &Heard::Lost);
    bus.Subscribe<PauseSignal>(this, &Heard::Pause);
    bus.Subscribe<UnpauseSignal>(this, &Heard::Unpause);
    bus.Subscribe<SettingsSignal>(this, &Heard::Settings);
    bus.Subscribe<EnterGameSignal>(this, &Heard::Enter);
    bus.Subscribe<ToMainMenuSignal>(this, &Heard::Menu);
    bus.Subscribe<Tavrin::Signals::ILoggableSignal>(this, &Heard::Any);
  }
};

TEST(SignalCommand, FiresTheNamedSignalToItsOwnHandlersOnlyAndNothingForAnythingElse) {
  struct Case {
    const char* command;
    const char* fired;   // null: nothing
    const char* logged;  // part of an error line; null: none
  };
  const Case cases[] = {
      {"signal win", "win", nullptr},
      {"signal lost", "lost", nullptr},
      {"signal pause", "pause", nullptr},
      {"signal unpause", "unpause", nullptr},
      {"signal settings", "settings", nullptr},
      {"signal enterGame", "enterGame", nullptr},
      {"signal exitGame", "exitGame", nullptr},
      {"   signal win   ", "win", nullptr},
      {"signal Win", nullptr, "no such signal name: Win"},
      {"signal entergame", nullptr, "no such signal name: entergame"},
      {"signal", nullptr, "SignalName is required"},
      {"", nullptr, "A subcommand is required"},
      {"fire win", nullptr, "fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.command + "\"");
    Heard heard;  // outlives the world, which still broadcasts while it goes
    testing_support::ConsoleWorld w;
    heard.Listen(*w.bus);
    testing_support::LogCapture log;
    testing::internal::CaptureStderr();
    w.screen->SendCommand(c.command);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard.fired, c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{});
    EXPECT_EQ(heard.loggable, 0) << "a plain fire reached the marker interface's handlers";
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], c.command);  // the command, as sent, first
    if (c.logged) {
      EXPECT_NE(log.Lines().back().find(c.logged), std::string::npos) << log.Lines().back();
      EXPECT_EQ(log.types.back(), engine::LogType::Error);
    } else {
      EXPECT_EQ(log.Lines().size(), 1u) << log.Lines().back();
    }
  }
}

TEST(SignalCommand, LostHasNoLastChanceAndEnterGameComesFromTheDefaultSource) {
  Heard heard;
  testing_support::ConsoleWorld w;
  heard.Listen(*w.bus);
  w.screen->SendCommand("signal lost");
  w.screen->SendCommand("signal enterGame");
  ASSERT_EQ(heard.fired, (std::vector<std::string>{"lost", "enterGame"}));
  EXPECT_FALSE(heard.lastChance);
  EXPECT_EQ(heard.source, CallSource::Default);
}

TEST(SignalCommand, DeclaresItsVerbHelpAndOneRequiredName) {
  const auto type = TavrinDemo::Debug::SignalCommand::Type();
  EXPECT_EQ(type.verb, "signal");
  EXPECT_EQ(type.help, "Fires a signal");
  ASSERT_EQ(type.values.size(), 1u);
  EXPECT_EQ(type.values[0].name, "SignalName");
  EXPECT_TRUE(type.values[0].required);
  EXPECT_FALSE(type.values[0].option);
}

}  // namespace
