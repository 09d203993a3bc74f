/*
 * Keeps a table from typed names to ready-made signal objects and fires the one asked for.
 * SetSignalName stores the name, Execute looks it up and fires it on the bus it is given, and Type
 * describes the command to the console.
 */
#include "shell/debug/SignalCommand.h"

#include "engine/core/Log.h"
#include "engine/di/SignalBus.h"
#include "shell/debug/ReplayCommand.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::Debug {

using namespace TavrinDemo::Signals::Common;

SignalCommand::SignalCommand() {
  // Built once and owned by the map, so repeated commands fire the same object. A name added here
  // also belongs in the help text in Type, which is written out by hand.
  _signalsMap.emplace("win", std::make_unique<WinSignal>());
  _signalsMap.emplace("lost", std::make_unique<LostSignal>(false));
  _signalsMap.emplace("pause", std::make_unique<PauseSignal>());
  _signalsMap.emplace("unpause", std::make_unique<UnpauseSignal>());
  _signalsMap.emplace("settings", std::make_unique<SettingsSignal>());
  _signalsMap.emplace("enterGame", std::make_unique<EnterGameSignal>(CallSource::Default));
  _signalsMap.emplace("exitGame", std::make_unique<ToMainMenuSignal>());
}

void SignalCommand::Execute(engine::di::SignalBus& bus) {
  // Looked up with find because operator[] would insert a null pointer for an unknown name.
  const auto it = _signalsMap.find(_signalName);
  if (it == _signalsMap.end()) {
    // The joined string is a temporary that lives until the call returns, long enough for the view
    // of it.
    engine::Log::Error(std::string_view(kNoSuchSignal + _signalName));
    return;
  }
  bus.Fire(*it->second);  // as its own type: the handlers of its interfaces hear nothing
}

Tavrin::Debug::Commands::CommandType SignalCommand::Type() {
  return Tavrin::Debug::Commands::CommandType::Of<SignalCommand>(kTypeName, kVerb, kHelp)
      .Positional("SignalName", "win, lost, pause, unpause, settings, enterGame or exitGame", &SignalCommand::SetSignalName);
}

void RegisterDebugCommands() {
  Tavrin::Debug::Commands::CommandTypeRegistry::Register(SignalCommand::Type());
  Tavrin::Debug::Commands::CommandTypeRegistry::Register(ReplayCommand::Type());
  Tavrin::Debug::Commands::CommandTypeRegistry::Register(CrashTestCommand::Type());
}

}  // namespace TavrinDemo::Debug
