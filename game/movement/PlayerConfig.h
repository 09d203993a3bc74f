#pragma once
// The runner's tunable values.

#include "engine/core/Reflection.h"

struct PlayerConfig {
  static constexpr const char* kMenuPath = "Configs/Player Config";
  static constexpr const char* kDefaultName = "Player config";

  float MovementSpeed = 15;                 // units per second along the path, before the track's modifier
  float DisablingTimeWhileLoading = 0.25f;  // real seconds the collider stays off after a level reset

  static void Describe(engine::TypeBuilder<PlayerConfig>& t) {
    t.Field("MovementSpeed", &PlayerConfig::MovementSpeed)
        .Field("DisablingTimeWhileLoading", &PlayerConfig::DisablingTimeWhileLoading);
  }
};
