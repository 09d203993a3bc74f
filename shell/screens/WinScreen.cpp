/*
 * Brings the screen up on a win, at once or after a wait, and takes it down when the player moves
 * on. An enemy's death stamps _lastDeath, and OnWin compares that stamp with the clock to choose.
 * _opening holds the pending wait, so that CloseNow can stop it.
 */
#include "shell/screens/WinScreen.h"

#include "shell/screens/ScreenWiring.h"
#include "engine/core/Time.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void WinScreen::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void WinScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _bus->Subscribe<WinSignal>(this, &WinScreen::OnWin);
  // Where the signal is not declared, _lastDeath stays at -1 and wins open the screen without a
  // wait.
  if (_bus->IsDeclared<EnemyDiedSignal>())
    _bus->Subscribe<EnemyDiedSignal>(
        std::function<void(const EnemyDiedSignal&)>([this](const EnemyDiedSignal&) { _lastDeath = time().RealTimeSinceStart(); }),
        this);
  _bus->Subscribe<ToMainMenuSignal>(this, &WinScreen::CloseNow);
  _bus->Subscribe<EnterGameSignal>(this, &WinScreen::CloseNow);
  // However a level comes in (a tester's jump, a data reset), its result screen is over.
  _bus->Subscribe<LevelLoadedSignal>(this, &WinScreen::CloseNow);
  AddClick(toMenuButton, this, &WinScreen::OnToMenuClicked, "toMenuButton", ButtonNeed::Optional);
  AddClick(nextButton, this, &WinScreen::OnNextClicked, "nextButton", ButtonNeed::Optional);
}

void WinScreen::OnWin() {
  // The comparison is exact: a death stamped 42.5 delays a win at 42.5, while one stamped 42.4
  // does not.
  if (killBeat <= 0 || _lastDeath != time().RealTimeSinceStart()) return Open();
  // A second win restarts the wait instead of leaving two running.
  CancelOpening();
  _opening = StartRoutine(OpenLater(killBeat));
}

void WinScreen::CancelOpening() {
  StopRoutine(_opening);
  _opening = {};
}

void WinScreen::CloseNow() {
  CancelOpening();  // a win left before its screen came up
  Close();
}

engine::Routine WinScreen::OpenLater(float seconds) {
  co_await engine::RealSeconds{seconds};
  _opening = {};
  Open();
}

// The screen closes through its own subscription to this signal.
void WinScreen::OnToMenuClicked() { _bus->Broadcast<ToMainMenuSignal>(); }

void WinScreen::OnNextClicked() { _bus->Broadcast(EnterGameSignal(CallSource::Default)); }

}  // namespace TavrinDemo::BasicScreens
