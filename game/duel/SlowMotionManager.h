#pragma once
// The scene's one owner of the characters' animation speed factor: ramps it down to a standstill
// when a duel starts and back up when it is won. The world's clock keeps running meanwhile.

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
  void ResetOnLevelStart();

  static void Describe(engine::TypeBuilder<SlowMotionManager>& t) {
    t.Field("_slowMotionConfig", &SlowMotionManager::_slowMotionConfig)
        .Field("AnimationSpeedModifier", &SlowMotionManager::AnimationSpeedModifier);
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Routine StopRamp(float duration);
  engine::Routine StartRamp(float duration);

  std::shared_ptr<::SlowMotionConfig> _slowMotionConfig = std::make_shared<::SlowMotionConfig>();
  engine::RoutineHandle _ramp;
};
