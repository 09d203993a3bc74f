#pragma once
// Flight of a bullet.

#include <glm/glm.hpp>

#include "engine/core/Reflection.h"

struct BulletConfig {
  static constexpr const char* kMenuPath = "Configs/Bullet Config";
  static constexpr const char* kDefaultName = "Bullet config";

  float Speed = 50;         // units per second
  glm::vec3 size{0, 0, 0};  // the bullet's local scale; every asset sets it
  float autoDieTime = 5;    // scaled seconds before an untouched bullet goes away

  static void Describe(engine::TypeBuilder<BulletConfig>& t) {
    t.Field("Speed", &BulletConfig::Speed).Field("size", &BulletConfig::size).Field("autoDieTime", &BulletConfig::autoDieTime);
  }
};
