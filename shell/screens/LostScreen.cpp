#include "shell/screens/LostScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void LostScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void LostScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<LostSignal>(this, &LostScreen::OnLostSignal);
  _bus->Subscribe<ToMainMenuSignal>(this, &LostScreen::Close);
  _bus->Subscribe<EnterGameSignal>(this, &LostScreen::Close);
  AddClick(toMenuButton, this, &LostScreen::OnToMenuClicked, "toMenuButton", ButtonNeed::Optional);
  AddClick(restartButton, this, &LostScreen::OnRestartClicked, "restartButton", ButtonNeed::Optional);
}

void LostScreen::OnLostSignal(const LostSignal& signal) {
  if (!signal.IsLastChanceAvailable) Open();
}

void LostScreen::OnToMenuClicked() { _bus->Broadcast<ToMainMenuSignal>(); }

void LostScreen::OnRestartClicked() { _bus->Broadcast(EnterGameSignal(CallSource::Restart)); }

}  // namespace TavrinDemo::BasicScreens
