#pragma once
// The marker every signal of the program carries; a handler of it sees every broadcast.
// Header-only, like every signal header, so any layer may fire and handle signals.

#include "engine/di/SignalBus.h"

namespace Tavrin::Signals {

class ILoggableSignal {
 public:
  using SignalInterfaces = engine::di::InterfaceList<ILoggableSignal>;
  virtual ~ILoggableSignal() = default;  // signals are dispatched on their run-time type
};

}  // namespace Tavrin::Signals
