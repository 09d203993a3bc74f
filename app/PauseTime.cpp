#include "app/PauseTime.h"

#include "engine/core/Time.h"
#include "game/duel/SlowMotionManager.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using namespace TavrinDemo::Signals::Common;

void PauseTime::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void PauseTime::OnCreate() {
  _bus->Subscribe<PauseSignal>(this, &PauseTime::Hold);
  _bus->Subscribe<UnpauseSignal>(this, &PauseTime::Release);
  _bus->Subscribe<ToMainMenuSignal>(this, &PauseTime::Release);
  _bus->Subscribe<LevelLoadedSignal>(this, &PauseTime::OnLevelLoaded);
}

// A level that comes in while paused (the tester's R or jump) starts unpaused: the unpause
// signal closes the pause screen and brings time back for everyone who listens.
void PauseTime::OnLevelLoaded() {
  if (_holding) _bus->Broadcast<UnpauseSignal>();
}

void PauseTime::OnFrame() {
  if (_holding && time().TimeScale() != 0) Hold();
}

void PauseTime::Hold() {
  // A second pause while paused keeps the scale from before the first.
  if (!_holding || time().TimeScale() != 0) _timeScale = time().TimeScale();
  _holding = true;
  time().SetTimeScale(0);
}

void PauseTime::Release() {
  if (!_holding) return;
  _holding = false;
  // Time already held still before the pause stays so; otherwise the game's pace now, for a
  // headshot's slowdown may have ended, or been cut short by a level load, meanwhile.
  SlowMotionManager* slowMotion = SlowMotionManager::Instance;
  time().SetTimeScale(_timeScale == 0 || !slowMotion ? _timeScale : slowMotion->Pace());
}
