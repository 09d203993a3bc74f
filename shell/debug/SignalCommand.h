#pragma once
// The console command `signal NAME`: fires one of the common signals by its name, to the
// handlers of that signal's own type (not to those of its interfaces). Names are
// case-sensitive; an unknown one is an error line and fires nothing.

#include <map>
#include <memory>
#include <string>

#include "framework/debug/CommandType.h"
#include "framework/debug/ICommand.h"
#include "signals/ILoggableSignal.h"

namespace TavrinDemo::Debug {

class SignalCommand : public Tavrin::Debug::Commands::ICommand {
 public:
  static constexpr const char* kTypeName = "SignalCommand";
  static constexpr const char* kVerb = "signal";
  static constexpr const char* kHelp = "Fires a signal";
  static constexpr const char* kNoSuchSignal = "no such signal name: ";

  SignalCommand();

  const std::string& SignalName() const { return _signalName; }
  void SetSignalName(const std::string& name) { _signalName = name; }

  void Execute(engine::di::SignalBus& bus) override;

  // The verb, its help and its one required value, for the command line.
  static Tavrin::Debug::Commands::CommandType Type();

 private:
  std::string _signalName;
  std::map<std::string, std::unique_ptr<Tavrin::Signals::ILoggableSignal>> _signalsMap;
};

// Registers the command types of the shell's debug console.
void RegisterDebugCommands();

}  // namespace TavrinDemo::Debug
