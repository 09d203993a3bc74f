/*
 * Opens and closes the play overlay from bus signals, and turns a click on its button into a pause
 * broadcast, the same signal the back key sends during play.
 */
#include "shell/screens/GameScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void GameScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void GameScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<EnterGameSignal>(this, &GameScreen::Open);
  _bus->Subscribe<ToMainMenuSignal>(this, &GameScreen::Close);
  AddClick(pauseButton, this, &GameScreen::OnPauseClicked, "pauseButton");
}

void GameScreen::OnPauseClicked() { _bus->Broadcast<PauseSignal>(); }

}  // namespace TavrinDemo::BasicScreens
