/*
 * Opens on a pause signal, whoever sent it, and closes on unpausing or on leaving for the main
 * menu.
 */
#include "shell/screens/PauseScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void PauseScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void PauseScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<PauseSignal>(this, &PauseScreen::Open);
  _bus->Subscribe<UnpauseSignal>(this, &PauseScreen::Close);
  _bus->Subscribe<ToMainMenuSignal>(this, &PauseScreen::Close);
  AddClick(continueButton, this, &PauseScreen::OnContinueClicked, "continueButton");
  AddClick(toMenuButton, this, &PauseScreen::OnToMenuClicked, "toMenuButton");
}

// Broadcasting instead of calling Close lets the other listeners learn that play resumes; this
// screen then closes through its own subscription.
void PauseScreen::OnContinueClicked() { _bus->Broadcast<UnpauseSignal>(); }

void PauseScreen::OnToMenuClicked() { _bus->Broadcast<ToMainMenuSignal>(); }

}  // namespace TavrinDemo::BasicScreens
