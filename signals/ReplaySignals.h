#pragma once
// Signals of the replay recorder, fired by the debug console's `replay` command.

#include "signals/ILoggableSignal.h"

// Lists the replays kept in the data folder, in the log.
class ReplayListSignal : public Tavrin::Signals::ILoggableSignal {};
// Copies the current (or last) play's replay out of the rotation, and logs where it went.
class ReplaySaveSignal : public Tavrin::Signals::ILoggableSignal {};
