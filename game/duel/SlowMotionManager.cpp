/*
 * Moves the shared factor AnimationSpeedModifier linearly between 1 and 0, one update per physics
 * step. StopMotion and StartMotion share one routine handle, so a new ramp replaces the running
 * one. The value reached so far is not carried over: each ramp starts from its own end of the
 * range.
 */
#include "game/duel/SlowMotionManager.h"

#include "engine/core/Time.h"

SlowMotionManager* SlowMotionManager::Instance = nullptr;

void SlowMotionManager::SetSlowMotionConfig(std::shared_ptr<::SlowMotionConfig> config) {
  if (config) _slowMotionConfig = std::move(config);
}

void SlowMotionManager::OnCreate() {
  if (!_slowMotionConfig) _slowMotionConfig = std::make_shared<::SlowMotionConfig>();
  Instance = this;
}

void SlowMotionManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void SlowMotionManager::StopMotion(float duration) {
  StopRoutine(_ramp);
  _ramp = StartRoutine(StopRamp(duration));
}

void SlowMotionManager::StartMotion(float duration) {
  StopRoutine(_ramp);
  _ramp = StartRoutine(StartRamp(duration));
}

void SlowMotionManager::ResetOnLevelStart() {
  // Stop the ramps first, or one still running would overwrite the 1 on its next step.
  StopAllRoutines();
  AnimationSpeedModifier = 1;
}

// Neither ramp clamps: the last pass may overshoot by one step before the final value lands.
engine::Routine SlowMotionManager::StopRamp(float duration) {
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    // With a duration of 0.5 and a step of 0.1, the first pass leaves 0.4 and gives 1 - 0.1 / 0.5
    // = 0.8. A duration of zero skips the loop, so it is never divided by.
    AnimationSpeedModifier = 1 - (duration - remaining) / duration;
    co_await engine::NextPhysicsStep();
  }
  AnimationSpeedModifier = 0;
}

engine::Routine SlowMotionManager::StartRamp(float duration) {
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    AnimationSpeedModifier = (duration - remaining) / duration;
    co_await engine::NextPhysicsStep();
  }
  AnimationSpeedModifier = 1;
}
