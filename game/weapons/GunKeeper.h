#pragma once
// The base of every character that holds a gun and fires it: the player and the enemies.
// It turns toward a target and raises the stance rig, releases the aim again, fires the held
// gun with its shot animation, and drives its animation speed from the slow-motion manager.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace engine {
class Animator;
}

class Bullet;
class Gun;
class GunStanceRigger;
class Jumpsuite;
class WeaponSwitcher;

class GunKeeper : public engine::Component {
 public:
  static constexpr const char* kMotionSpeed = "MotionSpeed";
  static constexpr const char* kShootingSpeed = "ShootingSpeed";
  static constexpr const char* kAimTrigger = "AimTrigger";
  static constexpr int kAimLayer = 1;

  // The point the stance rig aims the gun at.
  virtual engine::Transform* AimTarget() const = 0;

  ::Gun* Gun() const { return _gun.Get(); }
  ::WeaponSwitcher* WeaponSwitcher() const { return _weaponSwitcher.Get(); }
  GunStanceRigger* Rigger() const { return rigger.Get(); }
  engine::Animator* GetAnimator() const { return animator.Get(); }
  Jumpsuite* GetJumpsuite() const { return _jumpsuite.Get(); }
  bool IsDead() const { return dead; }
  engine::GameObject* TargetForLooking() const { return targetForLooking.Get(); }
  void SetTargetForLooking(engine::GameObject* o) { targetForLooking = o; }

  // Stores the rig and the gun; the weapon switcher calls it on every equip or rig change.
  void SwitchWeapon(GunStanceRigger* newRigger, ::Gun* newGun);

  engine::Event<> Shooted;
  engine::Event<GunKeeper&> Died;

  static void Describe(engine::TypeBuilder<GunKeeper>& t) { t.Field("targetForLooking", &GunKeeper::targetForLooking); }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  // Routines to be started on the keeper itself.
  engine::Routine AimAtTarget(engine::Transform& target, float duration);
  engine::Routine StopAiming(float duration, bool deadFlag);
  void Shoot();
  virtual void ReceiveHit(Bullet& bullet, bool headshot) = 0;
  virtual void Die();

  // For subclasses only: the turn toward the target has ended.
  engine::Event<> TurningToTargetEnded;

  engine::Handle<engine::GameObject> targetForLooking;
  engine::Handle<GunStanceRigger> rigger;
  engine::Handle<engine::Animator> animator;
  bool dead = false;
  engine::Handle<Jumpsuite> _jumpsuite;

  const std::string _motionSpeedFloatAnim = kMotionSpeed;
  const std::string _shootingSpeedFloatAnim = kShootingSpeed;
  const std::string _aimTriggerAnim = kAimTrigger;

 private:
  engine::Handle<::Gun> _gun;
  engine::Handle<::WeaponSwitcher> _weaponSwitcher;
};
