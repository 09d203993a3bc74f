/*
 * Runs a round by setting the time scale to 0 or 1 and turns score and hit signals into a win or
 * loss broadcast. Inject has to come before OnFirstFrame, which subscribes through the bus
 * pointer.
 */
#include "sample/GameController.h"

#include "engine/core/Time.h"
#include "signals/CommonSignals.h"
#include "signals/InGameSignals.h"

namespace TavrinDemo {

using Signals::InGame::ObstacleHitSignal;
using Signals::InGame::ScoreIncreasedSignal;

void GameController::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void GameController::OnFirstFrame() {
  // A new game scene holds its time until the first jump, whatever stopped the one before.
  time().SetTimeScale(0);
  _waiting = true;
  _bus->Subscribe<ScoreIncreasedSignal>(this, &GameController::OnScoreIncreased);
  _bus->Subscribe<ObstacleHitSignal>(this, &GameController::OnObstacleHit);
}

void GameController::FirstJump() {
  // Later jumps end here, so a jump after a win or a loss cannot set the stopped time running
  // again.
  if (!_waiting) return;
  _waiting = false;
  time().SetTimeScale(1);
}

void GameController::OnScoreIncreased(const ScoreIncreasedSignal& signal) {
  _score += signal.Amount();
  // Not a test for equality: with a goal of 10, a score of 9 and a signal worth 2 give 11, which
  // wins.
  if (_score >= scoreGoal) Win();
}

void GameController::OnObstacleHit(const ObstacleHitSignal&) {
  time().SetTimeScale(0);
  _bus->Broadcast<Signals::Common::LostSignal>();
}

void GameController::Win() {
  time().SetTimeScale(0);
  _bus->Broadcast<Signals::Common::WinSignal>();
}

}  // namespace TavrinDemo
