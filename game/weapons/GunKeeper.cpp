#include "game/weapons/GunKeeper.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/duel/SlowMotionManager.h"
#include "game/movement/Jumpsuite.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/WeaponSwitcher.h"

void GunKeeper::OnCreate() {
  _weaponSwitcher = GetComponentInChildren<::WeaponSwitcher>();
  _gun = GetComponentInChildren<::Gun>();
  animator = GetComponentInChildren<engine::Animator>();
  // Also here, for a track attached before the first frame; looked up again then.
  _jumpsuite = GetComponentInChildren<Jumpsuite>();
}

void GunKeeper::OnFirstFrame() { _jumpsuite = GetComponentInChildren<Jumpsuite>(); }

void GunKeeper::OnFrame() {
  // Duels freeze the characters' animations while the world's clock keeps running.
  engine::Animator* a = animator.Get();
  if (!a) return;
  const float modifier = SlowMotionManager::Instance ? SlowMotionManager::Instance->AnimationSpeedModifier : 1.0f;
  a->SetFloat(_motionSpeedFloatAnim, modifier * time().TimeScale());
}

void GunKeeper::SwitchWeapon(GunStanceRigger* newRigger, ::Gun* newGun) {
  rigger = newRigger;
  _gun = newGun;
}

engine::Routine GunKeeper::AimAtTarget(engine::Transform& target, float duration) {
  float remaining = duration;
  // The look point keeps its local offset, now taken from the target.
  if (engine::GameObject* look = targetForLooking.Get()) look->transform().SetParent(&target, false);
  if (engine::Animator* a = animator.Get()) {
    a->SetFloat(_shootingSpeedFloatAnim, 0);
    a->SetTrigger(_aimTriggerAnim);
  }
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    const float t = (duration - remaining) / duration;
    if (engine::Animator* a = animator.Get()) a->SetLayerWeight(kAimLayer, t);
    if (GunStanceRigger* r = rigger.Get()) r->SetWeight(std::clamp(t, 0.0f, 1.0f));
    co_await engine::NextPhysicsStep();
  }
  // The lock runs on the rig, so stopping the keeper's routines does not stop it.
  if (GunStanceRigger* r = rigger.Get()) r->StartLock(duration);
  if (engine::Animator* a = animator.Get()) a->SetLayerWeight(kAimLayer, 1);
  TurningToTargetEnded.Invoke();
}

engine::Routine GunKeeper::StopAiming(float duration, bool deadFlag) {
  if (GunStanceRigger* r = rigger.Get()) r->UnlockWeapon();
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    const float t = (duration - remaining) / duration;
    if (GunStanceRigger* r = rigger.Get()) r->SetWeight(1 - std::clamp(t, 0.0f, 1.0f));
    if (engine::Animator* a = animator.Get()) a->SetLayerWeight(kAimLayer, 1 - t);
    co_await engine::NextPhysicsStep();
  }
  if (engine::GameObject* look = targetForLooking.Get()) look->transform().SetParent(&transform(), false);
  if (deadFlag) {
    // The layer keeps the value of the last pass; the dead keeper holds no rig until re-equipped.
    if (GunStanceRigger* r = rigger.Get()) r->SetWeight(0);
    rigger = nullptr;
  } else {
    if (engine::Animator* a = animator.Get()) a->SetLayerWeight(kAimLayer, 0);
    if (GunStanceRigger* r = rigger.Get()) r->SetWeight(0);
  }
}

void GunKeeper::Shoot() {
  Shooted.Invoke();
  if (engine::Animator* a = animator.Get()) a->SetFloat(_shootingSpeedFloatAnim, 1);
  if (::Gun* g = _gun.Get()) g->Shoot();
}

void GunKeeper::Die() {
  dead = true;
  Died.Invoke(*this);
}
