#pragma once
// A gun's firing pattern and its inventory data, shared by every copy of the gun. The unlock
// state lives here, so it holds for the inventory's template and the copies in hand alike.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/animation/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"
#include "game/weapons/WeaponSwitcher.h"

struct GunConfig {
  static constexpr const char* kMenuPath = "Configs/Gun Config";
  static constexpr const char* kDefaultName = "Gun config";

  float maxLaserDistance = 0;     // laser length on a miss, and the laser ray's reach
  std::int32_t bulletsCount = 0;  // per shot; below 2 gives one bullet
  float speadAngle = 0;           // degrees, bound of the spread of every bullet after the first
  float inQueueBulletDelay = 0;   // scaled seconds between bullets; 0: all at once
  // Kept as data: no shot applies a random spawn offset.
  bool randomizeBulletSpawnPoint = false;
  float minYRandomOffset = -0.25f;
  float maxYRandomOffset = 0.25f;
  float minZRandomOffset = -0.25f;
  float maxZRandomOffset = 1;
  engine::Handle<engine::GameObject> bulletSampler;  // bullet template
  std::shared_ptr<engine::AnimatorController> animatorController;
  std::shared_ptr<engine::AnimatorOverrideController> animatorOverrider;  // used when animatorController is empty
  WeaponSwitcher::GunStance gunStance = WeaponSwitcher::GunStance::Handgun;
  std::string name;
  std::int32_t cost = 0;
  std::shared_ptr<engine::Sprite> sprite;
  bool unlocked = false;
  std::int32_t damagePerBullet = 1;

  static void Describe(engine::TypeBuilder<GunConfig>& t);
};
