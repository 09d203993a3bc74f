#pragma once
// A command of the debug console's command line, run against the signal bus.

namespace engine::di {
class SignalBus;
}

namespace Tavrin::Debug::Commands {

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(engine::di::SignalBus& bus) = 0;
};

}  // namespace Tavrin::Debug::Commands
