#include "shell/screens/WinScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void WinScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void WinScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<WinSignal>(this, &WinScreen::Open);
  _bus->Subscribe<ToMainMenuSignal>(this, &WinScreen::Close);
  _bus->Subscribe<EnterGameSignal>(this, &WinScreen::Close);
  // However a level comes in (a tester's jump, a data reset), its result screen is over.
  _bus->Subscribe<LevelLoadedSignal>(this, &WinScreen::Close);
  AddClick(toMenuButton, this, &WinScreen::OnToMenuClicked, "toMenuButton", ButtonNeed::Optional);
  AddClick(nextButton, this, &WinScreen::OnNextClicked, "nextButton", ButtonNeed::Optional);
}

void WinScreen::OnToMenuClicked() { _bus->Broadcast<ToMainMenuSignal>(); }

void WinScreen::OnNextClicked() { _bus->Broadcast(EnterGameSignal(CallSource::Default)); }

}  // namespace TavrinDemo::BasicScreens
