#pragma once
// The player character: runs by itself along the level's tracks and carries the gun.
// This holds what the level flow needs of it so far: the start of a run and the reset
// for a new level run.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/splines/SplineFollower.h"
#include "game/movement/PlayerConfig.h"

class Player : public engine::Component {
 public:
  // The run begins: the character takes its configured speed and starts running.
  void StartLevel();
  // Back to the state of a fresh level run.
  void ResetOnLevelStart();

  float CurrentSpeed() const { return _currentSpeed; }
  bool AbleToMove() const { return _ableToMove; }
  const std::shared_ptr<PlayerConfig>& Config() const { return _config; }
  // The spline follower on the character's own object; it moves the character along tracks.
  engine::SplineFollower* Follower() const { return _follower.Get(); }

  static void Describe(engine::TypeBuilder<Player>& t) { t.Field("_config", &Player::_config); }

 protected:
  void OnFirstFrame() override;

 private:
  std::shared_ptr<PlayerConfig> _config;
  engine::Handle<engine::SplineFollower> _follower;
  float _currentSpeed = 0;
  bool _ableToMove = true;
};
