#pragma once
// The sample game's referee: counts the points, wins at the score goal and loses on the first
// hit; either way it stops the game's time and tells the shell through the common signals.
// A round waits, its time stopped, for the player's first jump, so nothing comes at the ball
// before the player has touched the screen.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace TavrinDemo {

namespace Signals::InGame {
class ScoreIncreasedSignal;
class ObstacleHitSignal;
}  // namespace Signals::InGame

class GameController : public engine::Component, public engine::di::Injectable {
 public:
  std::int32_t scoreGoal = 10;

  void Inject(engine::di::Container& container) override;

  void OnScoreIncreased(const Signals::InGame::ScoreIncreasedSignal& signal);
  void OnObstacleHit(const Signals::InGame::ObstacleHitSignal& signal);
  void Win();

  std::int32_t Score() const { return _score; }
  bool WaitingForFirstJump() const { return _waiting; }
  // The player's first jump starts the round's time.
  void FirstJump();

  static void Describe(engine::TypeBuilder<GameController>& t) { t.Field("scoreGoal", &GameController::scoreGoal); }

 protected:
  void OnFirstFrame() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
  std::int32_t _score = 0;
  bool _waiting = false;
};

}  // namespace TavrinDemo
