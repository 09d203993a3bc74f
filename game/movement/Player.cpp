#include "game/movement/Player.h"

void Player::StartLevel() {
  // Without a configuration asset the defaults hold.
  static const PlayerConfig kDefaults{};
  _currentSpeed = (_config ? *_config : kDefaults).MovementSpeed;
}

void Player::ResetOnLevelStart() {
  _currentSpeed = 0;
  _ableToMove = true;
}

void Player::OnFirstFrame() { _follower = GetComponent<engine::SplineFollower>(); }
