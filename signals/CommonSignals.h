/*
 * Defines the messages that the screens and the game flow exchange over the signal bus. Most carry
 * nothing and are told apart by their type alone; the entering, loading and lost signals also
 * carry one value for the handler.
 */
#pragma once
// Signals shared by every game built on the framework. Payload-only classes, kept together.

#include <cstdint>

#include "signals/ILoggableSignal.h"

namespace TavrinDemo::Signals::Common {

// Why the game is entered.
enum class CallSource : std::int32_t { Default = 0, Restart = 1 };

class EnterGameSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  // Lets Broadcast<EnterGameSignal>() build the signal without arguments, with the source Default.
  // A restart has to pass its source explicitly.
  EnterGameSignal() = default;
  explicit EnterGameSignal(CallSource source) : _source(source) {}
  CallSource Source() const { return _source; }
  void SetSource(CallSource source) { _source = source; }

 private:
  CallSource _source = CallSource::Default;
};

class ToMainMenuSignal : public Tavrin::Signals::ILoggableSignal {};

class LoadingScreenSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  explicit LoadingScreenSignal(bool isEnable) : IsEnable(isEnable) {}
  bool IsEnable;
};

class LostSignal : public Tavrin::Signals::ILoggableSignal {
 public:
  // A LostSignal made without arguments offers no last chance.
  LostSignal() = default;
  explicit LostSignal(bool isLastChanceAvailable) : IsLastChanceAvailable(isLastChanceAvailable) {}
  bool IsLastChanceAvailable = false;
};

class OpenPrivacyScreenSignal : public Tavrin::Signals::ILoggableSignal {};
class PauseSignal : public Tavrin::Signals::ILoggableSignal {};
class UnpauseSignal : public Tavrin::Signals::ILoggableSignal {};
class SettingsSignal : public Tavrin::Signals::ILoggableSignal {};
class WinSignal : public Tavrin::Signals::ILoggableSignal {};

}  // namespace TavrinDemo::Signals::Common
