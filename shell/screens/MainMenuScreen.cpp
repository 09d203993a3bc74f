/*
 * Shows the menu outside play by following two bus signals, one that opens it and one that closes
 * it.
 */
#include "shell/screens/MainMenuScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void MainMenuScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void MainMenuScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<ToMainMenuSignal>(this, &MainMenuScreen::Open);
  _bus->Subscribe<EnterGameSignal>(this, &MainMenuScreen::Close);
  AddClick(playButton, this, &MainMenuScreen::OnPlayClicked, "playButton");
  AddClick(settingsButton, this, &MainMenuScreen::OnSettingsClicked, "settingsButton");
}

// There is no direct Close here: the menu leaves through its own EnterGameSignal subscription, as
// it does when another screen enters the game.
void MainMenuScreen::OnPlayClicked() { _bus->Broadcast(EnterGameSignal(CallSource::Default)); }

void MainMenuScreen::OnSettingsClicked() { _bus->Broadcast<SettingsSignal>(); }

}  // namespace TavrinDemo::BasicScreens
