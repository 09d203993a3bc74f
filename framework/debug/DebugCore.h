#pragma once
// The debug console's command runner, a configuration asset ("Tavrin/Debug Core SO"). The
// signals installer injects the scene's bus into it. A command line is split into words as a
// shell splits it (runs of white space, quoted words) and parsed verb-style against the known
// command types: the first word picks the type, the rest fill its values, and the command made
// runs against the bus. An empty, unknown or incomplete command, or one with an open quote,
// runs nothing; the parser's error and help text go to the log (and so to the console) and to
// standard error.

#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "framework/debug/CommandType.h"

namespace engine::di {
class SignalBus;
}

namespace Tavrin::Debug {

class DebugCore : public engine::di::Injectable {
 public:
  static constexpr const char* kMenuPath = "Tavrin/Debug Core SO";
  static constexpr const char* kDefaultName = "Debug Core";

  // The command types the parser knows, for the whole process; filled by the command
  // extenders as they are enabled, in that order. When two share a verb the first is used.
  static std::vector<Commands::CommandType>& CommandTypes();

  void Inject(engine::di::Container& container) override;
  engine::di::SignalBus* Bus() const { return _bus; }

  void Execute(const std::string& command);

  static void Describe(engine::TypeBuilder<DebugCore>& t) { t.Implements<engine::di::Injectable>(); }

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace Tavrin::Debug
