#pragma once
// The game's camera control, on the main camera: which of the three views is live (gun
// picking before the level starts, following while the runner runs, vertical in sections that
// climb or drop), chosen by firing the switching animator's triggers; and every frame the
// offsets of the following and vertical cameras eased toward their configured values.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/animation/Animator.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "game/camera/CameraConfig.h"

class CameraSwitchingTrigger;
class Player;

class CameraFollowing : public engine::Component, public engine::di::Injectable {
 public:
  enum class State : std::int32_t { Picking = 0, Following = 1, Vertical = 2 };

  static constexpr const char* kPickingTrigger = "Picking";
  static constexpr const char* kFollowingTrigger = "Following";
  static constexpr const char* kVerticalTrigger = "Vertical";

  // The one on the main camera: the scene's live CameraFollowing, or null.
  static CameraFollowing* OfMainCamera(const engine::World& world);

  void Inject(engine::di::Container& container) override;

  State CurrentState() const { return _currentState; }
  // The runner the views follow, once the level has handed it over.
  engine::GameObject* CurrentPlayer() const { return _player.Get(); }
  CameraSwitchingTrigger* SwitchingTrigger() const;

  // The level hands the runner over at load and at restart: back to the gun picking view.
  void Init(Player& player);
  // At a switching trigger with an anchor: the vertical view now, or at the level start
  // while the gun is being picked.
  void TrySwitchToVertical(CameraSwitchingTrigger& trigger);
  void SwitchToFollowing();

  static void Describe(engine::TypeBuilder<CameraFollowing>& t);

 protected:
  void OnCreate() override;
  void OnAfterFrame() override;

 private:
  float _triggerZOffset() const;
  float _triggerAimYOffset() const { return 0; }
  const CameraConfig& Config() const;

  void NormilizeCameraPos();
  void ResetOnLevelStart();
  void SwitchToVertical(CameraSwitchingTrigger& trigger);
  engine::Routine RestoreVerticalDamping();
  void Fire(const std::string& trigger);
  static void Aim(engine::VirtualCamera* camera, engine::CameraTargetGroup* group);

  engine::di::SignalBus* _bus = nullptr;
  std::shared_ptr<CameraConfig> _config;
  engine::Handle<engine::VirtualCamera> _followingCamera;
  engine::Handle<engine::VirtualCamera> _gunPickingCamera;
  engine::Handle<engine::VirtualCamera> _verticalCamera;
  engine::Handle<engine::GameObject> _player;
  engine::Handle<engine::Animator> cameraSwitchAnimator;
  engine::Handle<engine::CameraTargetGroup> _followingGroup;
  engine::Handle<engine::CameraTargetGroup> _verticalGroup;
  float _transitionSpeed = 10;
  const std::string _pickingCameraTriggerString = kPickingTrigger;
  const std::string _followingCameraTriggerString = kFollowingTrigger;
  const std::string _verticalCameraTriggerString = kVerticalTrigger;
  float _currentDotProtuct = 0;
  glm::vec3 previousFollowOffset{0}, previousTrackedObjectOffset{0}, previousVerticalFollowOffset{0},
      previousVerticalTrackedObjectOffset{0};
  State _stateOnNormilize = State::Following;
  State _currentState = State::Picking;
  engine::Handle<CameraSwitchingTrigger> _switchingTrigger;

  // The parts whose offsets are eased, taken at creation.
  engine::Handle<engine::VirtualCameraBody> _followingBody, _verticalBody;
  engine::Handle<engine::VirtualCameraAim> _followingAim, _verticalAim;
};
