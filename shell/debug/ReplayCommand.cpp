#include "shell/debug/ReplayCommand.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/di/SignalBus.h"
#include "signals/ReplaySignals.h"

namespace TavrinDemo::Debug {

namespace {

// Kept out of line, so that a crash record's stack names it.
[[gnu::noinline]] void CrashOnPurpose(const std::string& how) {
  if (how == "segv") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (how == "abort") {
    std::abort();
  } else if (how == "throw") {
    throw std::runtime_error("crash-test: an exception nobody catches");
  } else if (how == "assert") {
    ENGINE_ASSERT(how.empty(), "crash-test: an assertion that fails");
  }
  // Reached only where the crash did not come (a build without assertions). Being here also keeps
  // the calls above from being tail calls, which would take this function off the stack.
  engine::Log::Error("crash-test: the program is still running after '" + how + "'");
}

}  // namespace

void ReplayCommand::Execute(engine::di::SignalBus& bus) {
  if (_what != "list" && _what != "save") {
    engine::Log::Error("replay: expected list or save, got '" + _what + "'");
    return;
  }
  const bool recording = _what == "list" ? bus.IsDeclared<ReplayListSignal>() : bus.IsDeclared<ReplaySaveSignal>();
  if (!recording) {
    engine::Log::Error("replay: this run records no replays");
    return;
  }
  if (_what == "list")
    bus.Fire(ReplayListSignal{});
  else
    bus.Fire(ReplaySaveSignal{});
}

Tavrin::Debug::Commands::CommandType ReplayCommand::Type() {
  return Tavrin::Debug::Commands::CommandType::Of<ReplayCommand>(kTypeName, kVerb, kHelp)
      .Positional("What", "list or save", &ReplayCommand::SetWhat);
}

void CrashTestCommand::Execute(engine::di::SignalBus&) {
  if (_how != "segv" && _how != "abort" && _how != "throw" && _how != "assert") {
    engine::Log::Error("crash-test: expected segv, abort, throw or assert, got '" + _how + "'");
    return;
  }
  engine::Log::Warning("crash-test: crashing on purpose (" + _how + ")");
  CrashOnPurpose(_how);
  _how.clear();
}

Tavrin::Debug::Commands::CommandType CrashTestCommand::Type() {
  return Tavrin::Debug::Commands::CommandType::Of<CrashTestCommand>(kTypeName, kVerb, "Crashes the program on purpose")
      .Positional("How", "segv, abort, throw or assert", &CrashTestCommand::SetHow);
}

}  // namespace TavrinDemo::Debug
