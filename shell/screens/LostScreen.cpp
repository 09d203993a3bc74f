#include "shell/screens/LostScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void LostScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void LostScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<LostSignal>(this, &LostScreen::OnLostSignal);
  _bus->Subscribe<ToMainMenuSignal>(this, &LostScreen::Dismiss);
  _bus->Subscribe<EnterGameSignal>(this, &LostScreen::Dismiss);
  // However a level comes in (a tester's jump, a data reset), its result screen is over.
  _bus->Subscribe<LevelLoadedSignal>(this, &LostScreen::Dismiss);
  AddClick(toMenuButton, this, &LostScreen::OnToMenuClicked, "toMenuButton", ButtonNeed::Optional);
  AddClick(restartButton, this, &LostScreen::OnRestartClicked, "restartButton", ButtonNeed::Optional);
}

void LostScreen::OnLostSignal(const LostSignal& signal) {
  if (signal.IsLastChanceAvailable) return;
  // A second loss during the wait restarts the delay instead of leaving two routines to open the
  // screen.
  StopRoutine(_opening);
  if (_openDelay > 0)
    _opening = StartRoutine(OpenAfterDelay());
  else
    Open();
}

engine::Routine LostScreen::OpenAfterDelay() {
  co_await engine::Seconds{_openDelay};
  Open();
}

// Leaving the lost run before the screen came up leaves it down.
void LostScreen::Dismiss() {
  StopRoutine(_opening);
  Close();
}

void LostScreen::OnToMenuClicked() { _bus->Broadcast<ToMainMenuSignal>(); }

void LostScreen::OnRestartClicked() { _bus->Broadcast(EnterGameSignal(CallSource::Restart)); }

}  // namespace TavrinDemo::BasicScreens
