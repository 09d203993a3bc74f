/*
 * Switches between the gun picking, following and vertical cameras through triggers on one
 * animator, and eases camera offsets toward the config. Init ties the cameras to their target
 * groups and adds the player. A level start then leaves picking for the following view, or for the
 * vertical one if a switching trigger asked for it meanwhile; entering the game returns to
 * picking. _currentState holds the view in use and _stateOnNormilize the view to take when picking
 * ends. OnAfterFrame moves the following and vertical offsets whichever view is active.
 */
#include "game/camera/CameraFollowing.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"
#include "game/movement/Player.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

namespace {
constexpr float kMemberWeight = 1;
constexpr float kMemberRadius = 15;
}  // namespace

CameraFollowing* CameraFollowing::OfMainCamera(const engine::World& world) {
  // Roots are searched in order and the first match wins.
  for (engine::GameObject* root : world.RootObjects())
    if (auto* c = root->GetComponentInChildren<CameraFollowing>()) return c;
  return nullptr;
}

void CameraFollowing::Describe(engine::TypeBuilder<CameraFollowing>& t) {
  t.Field("_config", &CameraFollowing::_config)
      .Field("_followingCamera", &CameraFollowing::_followingCamera)
      .Field("_gunPickingCamera", &CameraFollowing::_gunPickingCamera)
      .Field("_verticalCamera", &CameraFollowing::_verticalCamera)
      .Field("cameraSwitchAnimator", &CameraFollowing::cameraSwitchAnimator)
      .Field("_followingGroup", &CameraFollowing::_followingGroup)
      .Field("_verticalGroup", &CameraFollowing::_verticalGroup)
      .Field("_transitionSpeed", &CameraFollowing::_transitionSpeed);
}

void CameraFollowing::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

CameraSwitchingTrigger* CameraFollowing::SwitchingTrigger() const { return _switchingTrigger.Get(); }

const CameraConfig& CameraFollowing::Config() const {
  // Static, so the returned reference stays valid when no config is assigned.
  static const CameraConfig defaults;
  return _config ? *_config : defaults;
}

float CameraFollowing::_triggerZOffset() const {
  const CameraSwitchingTrigger* trigger = _switchingTrigger.Get();
  return trigger ? trigger->VerticalCameraZOffset() : 0;
}

void CameraFollowing::OnCreate() {
  // Body and aim are looked up once here because OnAfterFrame needs them every frame. A camera
  // that is not assigned leaves its handles empty, and the later steps skip them.
  if (engine::VirtualCamera* c = _followingCamera.Get()) {
    _followingBody = c->Body();
    _followingAim = c->Aim();
  }
  if (engine::VirtualCamera* c = _verticalCamera.Get()) {
    _verticalBody = c->Body();
    _verticalAim = c->Aim();
  }
  if (_bus) {
    _bus->Subscribe<LevelStartSignal>(this, &CameraFollowing::NormilizeCameraPos);
    _bus->Subscribe<TavrinDemo::Signals::Common::EnterGameSignal>(this, &CameraFollowing::ResetOnLevelStart);
  }
}

// A null group clears both targets, which is how NormilizeCameraPos detaches the picking camera.
void CameraFollowing::Aim(engine::VirtualCamera* camera, engine::CameraTargetGroup* group) {
  if (!camera) return;
  engine::GameObject* target = group ? &group->gameObject() : nullptr;
  camera->SetFollow(target);
  camera->SetLookAt(target);
}

void CameraFollowing::Fire(const std::string& trigger) {
  engine::Animator* animator = cameraSwitchAnimator.Get();
  if (!animator) return;
  // Only the view asked for last may win when two are asked for before the animator runs.
  for (const std::string* other : {&_pickingCameraTriggerString, &_followingCameraTriggerString, &_verticalCameraTriggerString})
    if (*other != trigger) animator->ResetTrigger(*other);
  animator->SetTrigger(trigger);
}

void CameraFollowing::Init(Player& player) {
  ResetOnLevelStart();
  _player = &player.gameObject();
  Aim(_gunPickingCamera.Get(), _followingGroup.Get());
  // The picking and following cameras both target this group, so they track the player through its
  // membership.
  if (engine::CameraTargetGroup* group = _followingGroup.Get()) group->AddMember(player.transform(), kMemberWeight, kMemberRadius);
  Aim(_followingCamera.Get(), _followingGroup.Get());
  Aim(_verticalCamera.Get(), _verticalGroup.Get());
  Fire(_pickingCameraTriggerString);
}

void CameraFollowing::ResetOnLevelStart() {
  Aim(_gunPickingCamera.Get(), _followingGroup.Get());
  // Anchors added by earlier switches are dropped, or the next vertical view would frame them
  // along with its own.
  if (engine::CameraTargetGroup* group = _verticalGroup.Get()) group->SetMembers({});
  Fire(_pickingCameraTriggerString);
  // This also forgets a pending vertical request: the next level start gives the following view
  // unless a trigger asks again.
  _stateOnNormilize = State::Following;
  _currentState = State::Picking;
}

void CameraFollowing::NormilizeCameraPos() {
  // The picking camera lets go of its targets here, and ResetOnLevelStart ties it to the group
  // again.
  Aim(_gunPickingCamera.Get(), nullptr);
  CameraSwitchingTrigger* trigger = _switchingTrigger.Get();
  // Only an anchored trigger makes the vertical view pending; one that has gone since
  // leaves the following view.
  if (_stateOnNormilize == State::Vertical && trigger && trigger->Anchor())
    SwitchToVertical(*trigger);
  else
    SwitchToFollowing();
}

void CameraFollowing::TrySwitchToVertical(CameraSwitchingTrigger& trigger) {
  // Remembered even while picking, because NormilizeCameraPos needs it to carry out the pending
  // switch and _triggerZOffset reads it.
  _switchingTrigger = &trigger;
  if (_currentState != State::Picking)
    SwitchToVertical(trigger);
  else
    _stateOnNormilize = State::Vertical;
}

void CameraFollowing::SwitchToFollowing() {
  // Without a trigger _triggerZOffset gives 0, so the vertical camera's depth eases back to the
  // plain config value.
  _switchingTrigger = nullptr;
  _currentState = State::Following;
  Fire(_followingCameraTriggerString);
}

void CameraFollowing::SwitchToVertical(CameraSwitchingTrigger& trigger) {
  if (VerticalCameraAnchor* anchor = trigger.Anchor())
    if (engine::CameraTargetGroup* group = _verticalGroup.Get())
      group->AddMember(anchor->transform(), kMemberWeight, kMemberRadius);
  // No damping for a moment, so that the view settles on its new anchor at once after the cut.
  if (engine::VirtualCameraBody* body = _verticalBody.Get()) {
    body->SetYDamping(0);
    body->SetZDamping(0);
  }
  if (engine::VirtualCameraAim* aim = _verticalAim.Get()) {
    aim->SetHorizontalDamping(0);
    aim->SetVerticalDamping(0);
  }
  // Each switch restores the damping after its own delay; a later switch does not cancel it.
  StartRoutine(RestoreVerticalDamping());
  Fire(_verticalCameraTriggerString);
  _currentState = State::Vertical;
}

engine::Routine CameraFollowing::RestoreVerticalDamping() {
  // The wait is in real seconds, so game time scaling does not stretch it. Config and handles are
  // read again after it, so a camera that has gone in the meantime is skipped.
  co_await engine::RealSeconds{Config().VerticalDumpingResetTime};
  const CameraConfig& config = Config();
  if (engine::VirtualCameraBody* body = _verticalBody.Get()) {
    body->SetYDamping(config.VerticalBodyDumping);
    body->SetZDamping(config.VerticalBodyDumping);
  }
  if (engine::VirtualCameraAim* aim = _verticalAim.Get()) {
    aim->SetHorizontalDamping(config.VerticalAimDumping);
    aim->SetVerticalDamping(config.VerticalAimDumping);
  }
}

void CameraFollowing::OnAfterFrame() {
  // When the player object is gone, the last direction stays in force.
  if (const engine::GameObject* player = _player.Get()) _currentDotProtuct = player->transform().Forward().x;

  engine::VirtualCameraBody* followingBody = _followingBody.Get();
  engine::VirtualCameraAim* followingAim = _followingAim.Get();
  engine::VirtualCameraBody* verticalBody = _verticalBody.Get();
  engine::VirtualCameraAim* verticalAim = _verticalAim.Get();
  // The starting point is read back from the cameras each frame, so easing continues from wherever
  // an offset stands now.
  if (followingBody) previousFollowOffset = followingBody->FollowOffset();
  if (followingAim) previousTrackedObjectOffset = followingAim->TrackedObjectOffset();
  if (verticalBody) previousVerticalFollowOffset = verticalBody->FollowOffset();
  if (verticalAim) previousVerticalTrackedObjectOffset = verticalAim->TrackedObjectOffset();

  // The clamp makes a long frame land on the target and not overshoot it. At speed 5, a 0.02
  // second frame gives 0.1, while a 0.5 second frame gives 2.5, cut to 1.
  const float t = std::clamp(time().DeltaTime() * _transitionSpeed, 0.0f, 1.0f);
  const CameraConfig& c = Config();
  // With the default 7.5, a runner facing along positive x gives 7.5 and one facing the other way
  // gives -7.5, with values between during the turn.
  const float x = c.xFollowingOffsetAbs * _currentDotProtuct;
  // Covers the fraction t of the remaining distance: going from 7.5 to -7.5 with t at 0.1 gives 6,
  // then 4.65, so steps shrink near the target.
  auto ease = [t](const glm::vec3& previous, const glm::vec3& target) { return previous + (target - previous) * t; };
  if (followingBody) followingBody->SetFollowOffset(ease(previousFollowOffset, {x, c.yFollowingOffset, c.zFollowingOffset}));
  if (followingAim) followingAim->SetTrackedObjectOffset(ease(previousTrackedObjectOffset, {x, c.yFollowingOffset, 0}));
  // A trigger offset of 10 turns the default depth of -50 into a target of -40.
  if (verticalBody)
    verticalBody->SetFollowOffset(
        ease(previousVerticalFollowOffset, {0, c.yVerticalOffset, c.zVerticalOffset + _triggerZOffset()}));
  if (verticalAim)
    verticalAim->SetTrackedObjectOffset(
        ease(previousVerticalTrackedObjectOffset, {0, c.VerticalAimOffset + _triggerAimYOffset(), 0}));
}
