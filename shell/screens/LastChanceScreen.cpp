/*
 * Listens for losses on the bus and opens only for one that still offers a last chance; LostScreen
 * takes the other losses, so one signal never opens both.
 */
#include "shell/screens/LastChanceScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void LastChanceScreen::Inject(engine::di::Container& container) { _messageDispatcher = ResolveBus(container); }

void LastChanceScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _messageDispatcher->Subscribe<LostSignal>(this, &LastChanceScreen::OnMessage);
}

void LastChanceScreen::OnMessage(const LostSignal& signal) {
  if (signal.IsLastChanceAvailable) Open();
}

}  // namespace TavrinDemo::BasicScreens
