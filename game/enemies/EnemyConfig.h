#pragma once
// How an enemy answers a missed shot.

#include "engine/core/Reflection.h"

struct EnemyConfig {
  static constexpr const char* kMenuPath = "Configs/Enemy Config";
  static constexpr const char* kDefaultName = "Enemy config";

  float ResponceShootTime = 0.35f;  // scaled seconds between the order to fire back and the shot

  static void Describe(engine::TypeBuilder<EnemyConfig>& t) { t.Field("ResponceShootTime", &EnemyConfig::ResponceShootTime); }
};
