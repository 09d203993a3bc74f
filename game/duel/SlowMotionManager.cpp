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

// A scene unloaded within a slowdown must not leave the next one at half speed.
void SlowMotionManager::OnDisable() {
  if (_slowingDown) EndSlowdown();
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
  StopAllRoutines();
  AnimationSpeedModifier = 1;
  if (_slowingDown) EndSlowdown();
}

float SlowMotionManager::Pace() const { return SlowingDown() ? _slowMotionConfig->headshotTimeScale : 1.0f; }

void SlowMotionManager::SlowDownForHeadshot() {
  StopRoutine(_slowdown);
  _slowingDown = true;
  _slowdown = StartRoutine(Slowdown(_slowMotionConfig->headshotTimeScale, _slowMotionConfig->headshotTimeStop));
}

engine::Routine SlowMotionManager::Slowdown(float scale, float seconds) {
  time().SetTimeScale(scale);
  co_await engine::RealSeconds{seconds};
  EndSlowdown();
}

void SlowMotionManager::EndSlowdown() {
  StopRoutine(_slowdown);
  _slowingDown = false;
  // Time held still (the pause, the consent) stays still; whoever holds it brings back the pace.
  if (time().TimeScale() != 0) time().SetTimeScale(1);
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
