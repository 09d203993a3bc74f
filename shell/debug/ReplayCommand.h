#pragma once
// The console command `replay list` / `replay save`: the replays the data folder keeps, and a
// copy of the current or last play's replay, put aside under a name the log says. The replay
// recorder answers; a run that records none says so.

#include <string>

#include "framework/debug/CommandType.h"
#include "framework/debug/ICommand.h"

namespace TavrinDemo::Debug {

class ReplayCommand : public Tavrin::Debug::Commands::ICommand {
 public:
  static constexpr const char* kTypeName = "ReplayCommand";
  static constexpr const char* kVerb = "replay";
  static constexpr const char* kHelp = "Lists the kept replays, or saves the current one";

  void SetWhat(const std::string& what) { _what = what; }
  void Execute(engine::di::SignalBus& bus) override;

  static Tavrin::Debug::Commands::CommandType Type();

 private:
  std::string _what;
};

// Crashes the program on purpose, for testers checking crash reports: `crash-test segv|abort|
// throw|assert`. Its type is registered but no shipped command list names it, so the console in
// play never offers it; a testers' command list (or a test) adds "CrashTestCommand".
class CrashTestCommand : public Tavrin::Debug::Commands::ICommand {
 public:
  static constexpr const char* kTypeName = "CrashTestCommand";
  static constexpr const char* kVerb = "crash-test";

  void SetHow(const std::string& how) { _how = how; }
  void Execute(engine::di::SignalBus& bus) override;

  static Tavrin::Debug::Commands::CommandType Type();

 private:
  std::string _how;
};

}  // namespace TavrinDemo::Debug
