#include "game/camera/CameraFollowing.h"

#include "engine/core/GameObject.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/movement/Player.h"

CameraFollowing* CameraFollowing::OfMainCamera(const engine::World& world) {
  for (engine::GameObject* root : world.RootObjects())
    if (auto* c = root->GetComponentInChildren<CameraFollowing>()) return c;
  return nullptr;
}

CameraSwitchingTrigger* CameraFollowing::SwitchingTrigger() const { return _switchingTrigger.Get(); }

void CameraFollowing::TrySwitchToVertical(CameraSwitchingTrigger& trigger) {
  _switchingTrigger = &trigger;
  // While a target is being picked the switch waits for the level start.
  if (_currentState != State::Picking)
    _currentState = State::Vertical;
  else
    _stateOnNormilize = State::Vertical;
}

void CameraFollowing::SwitchToFollowing() {
  _switchingTrigger = nullptr;
  _currentState = State::Following;
}

void CameraFollowing::Init(Player& player) { _player = &player; }
