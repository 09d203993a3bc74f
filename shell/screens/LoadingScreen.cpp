/*
 * Follows the loading signal on the bus: its flag opens the screen when true and closes it when
 * false, so whoever starts a load must also signal its end.
 */
#include "shell/screens/LoadingScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void LoadingScreen::Inject(engine::di::Container& container) { _messageDispatcher = ResolveBus(container); }

void LoadingScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _messageDispatcher->Subscribe<LoadingScreenSignal>(this, &LoadingScreen::OnMessage);
}

void LoadingScreen::OnMessage(const LoadingScreenSignal& signal) {
  if (signal.IsEnable)
    Open();
  else
    Close();
}

}  // namespace TavrinDemo::BasicScreens
