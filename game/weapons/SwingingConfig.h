#pragma once
// The sway of the aim point during a duel.

#include "engine/core/Reflection.h"

struct SwingingConfig {
  static constexpr const char* kMenuPath = "Configs/Swinging Config";
  static constexpr const char* kDefaultName = "Swinging config";

  float SwingAngleAmplitude = 30;  // degrees either side of the target; also bounds the start angle
  float SwingSpeed = 60;           // degrees per scaled second
  float AngleSettingTime = 0.25f;  // scaled seconds of the return to neutral after a duel

  static void Describe(engine::TypeBuilder<SwingingConfig>& t) {
    t.Field("SwingAngleAmplitude", &SwingingConfig::SwingAngleAmplitude)
        .Field("SwingSpeed", &SwingingConfig::SwingSpeed)
        .Field("AngleSettingTime", &SwingingConfig::AngleSettingTime);
  }
};
