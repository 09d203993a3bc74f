#pragma once
// The main camera's view state: following the runner, or the vertical view of a section
// around a switching trigger's anchor. This holds the switching the runner asks for; the
// virtual cameras and their offsets come with the rest of the camera.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

class CameraSwitchingTrigger;
class Player;

class CameraFollowing : public engine::Component {
 public:
  enum class State : std::int32_t { Following = 0, Vertical = 1, Picking = 2 };

  // The one on the main camera: the scene's live CameraFollowing, or null.
  static CameraFollowing* OfMainCamera(const engine::World& world);

  State CurrentState() const { return _currentState; }
  CameraSwitchingTrigger* SwitchingTrigger() const;

  void TrySwitchToVertical(CameraSwitchingTrigger& trigger);
  void SwitchToFollowing();
  // The level hands the runner over at every load and restart.
  void Init(Player& player);
  Player* CurrentPlayer() const { return _player.Get(); }

  static void Describe(engine::TypeBuilder<CameraFollowing>&) {}

 private:
  State _currentState = State::Following;
  State _stateOnNormilize = State::Following;
  engine::Handle<CameraSwitchingTrigger> _switchingTrigger;
  engine::Handle<Player> _player;
};
