#pragma once
// Durations of a duel's phases and the headshot slowdown.

#include "engine/core/Reflection.h"

struct SlowMotionConfig {
  static constexpr const char* kMenuPath = "Configs/SlowMotion Config";
  static constexpr const char* kDefaultName = "SlowMotion config";

  float headshotTimeStop = 0.3f;         // real seconds the headshot holds the time scale down
  float headshotTimeScale = 0.5f;        // the global time scale meanwhile
  float shootingPrepareDuration = 0.5f;  // scaled seconds of the turn, release and animation ramps
  float movementStopDuration = 0.25f;    // scaled seconds of the runner's stop ramp

  static void Describe(engine::TypeBuilder<SlowMotionConfig>& t) {
    t.Field("headshotTimeStop", &SlowMotionConfig::headshotTimeStop)
        .Field("headshotTimeScale", &SlowMotionConfig::headshotTimeScale)
        .Field("shootingPrepareDuration", &SlowMotionConfig::shootingPrepareDuration)
        .Field("movementStopDuration", &SlowMotionConfig::movementStopDuration);
  }
};
