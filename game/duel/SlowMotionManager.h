#pragma once
// The scene's one owner of the characters' animation speed factor: ramps it down to a standstill
// when a duel starts and back up when it is won. The world's clock keeps running meanwhile.
// It also owns a headshot's short slowdown of the whole game, so that the way back to full
// pace does not go away with the level whose duel started it.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/duel/SlowMotionConfig.h"

class SlowMotionManager : public engine::Component {
 public:
  // The live manager, or null. Cleared when that manager goes away, so nobody reaches a
  // destroyed one.
  static SlowMotionManager* Instance;

  float AnimationSpeedModifier = 1;  // 1 normal, 0 frozen

  const ::SlowMotionConfig& SlowMotionConfig() const { return *_slowMotionConfig; }
  void SetSlowMotionConfig(std::shared_ptr<::SlowMotionConfig> config);

  // Each stops the ramp started last and starts its own; the first step runs inside the call.
  void StopMotion(float duration);
  void StartMotion(float duration);
  // Also ends a headshot's slowdown: a level load, a restart or a return to the menu leaves the
  // game at its pace.
  void ResetOnLevelStart();

  // The time scale at headshotTimeScale for headshotTimeStop real seconds, then back to the
  // pace; a second headshot meanwhile starts the count again.
  void SlowDownForHeadshot();
  bool SlowingDown() const { return _slowingDown; }
  // The time scale play runs at when nothing holds time still: the headshot's while its
  // slowdown lasts, else 1.
  float Pace() const;

  static void Describe(engine::TypeBuilder<SlowMotionManager>& t) {
    t.Field("_slowMotionConfig", &SlowMotionManager::_slowMotionConfig)
        .Field("AnimationSpeedModifier", &SlowMotionManager::AnimationSpeedModifier);
  }

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Routine StopRamp(float duration);
  engine::Routine StartRamp(float duration);
  engine::Routine Slowdown(float scale, float seconds);
  void EndSlowdown();

  std::shared_ptr<::SlowMotionConfig> _slowMotionConfig = std::make_shared<::SlowMotionConfig>();
  engine::RoutineHandle _ramp;
  engine::RoutineHandle _slowdown;
  bool _slowingDown = false;  // kept apart from the routine, which ends with the object unasked
};
