/*
 * Collects the constraints under one stance rig, sets their weights together and turns the gun
 * toward the aim target. Init supplies the gun and the target. StartLock then turns the gun
 * gradually for a given time, after which the physics step re-aims it every time until
 * UnlockWeapon.
 */
#include "game/weapons/GunStanceRigger.h"

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/weapons/Gun.h"

void GunStanceRigger::OnCreate() {
  builder = GetComponentInParent<engine::RigBuilder>();
  aimRigArray = gameObject().GetComponentsInChildren<engine::MultiAimConstraint>();
  IKRigArray = gameObject().GetComponentsInChildren<engine::TwoBoneIKConstraint>();
}

void GunStanceRigger::Init(Gun* gun, engine::Transform* target) {
  _gun = gun;
  _gunTarget = target ? &target->gameObject() : nullptr;
  if (engine::TwoBoneIKConstraint* hand = _leftHandConstraint.Get()) hand->SetTarget(gun ? gun->SecondHandTarget() : nullptr);
  // The builder binds targets when it builds: a new grip needs a rebuild.
  if (engine::RigBuilder* b = builder.Get()) b->Build();
}

void GunStanceRigger::SetWeight(float weight) {
  for (auto* c : aimRigArray) c->SetWeight(weight);
  for (auto* c : IKRigArray) c->SetWeight(weight);
}

float GunStanceRigger::Weight() const {
  if (aimRigArray.empty()) return 0;
  float sum = 0;
  for (auto* c : aimRigArray) sum += c->Weight();
  return sum / static_cast<float>(aimRigArray.size());
}

void GunStanceRigger::StartLock(float duration) {
  // An earlier turn is stopped first, or two routines would rotate the same gun at once.
  StopRoutine(_lock);
  _lock = StartRoutine(LockWeapon(duration));
}

void GunStanceRigger::UnlockWeapon() {
  StopRoutine(_lock);
  _weaponLocked = false;
}

engine::Routine GunStanceRigger::LockWeapon(float duration) {
  Gun* gun = _gun.Get();
  glm::quat goal{1, 0, 0, 0};
  if (gun) {
    engine::Transform& t = gun->transform();
    const glm::quat before = t.LocalRotation();
    // LookAt is borrowed to work out the goal as a local rotation; the old pose is put back so
    // that the turn can be gradual.
    if (engine::GameObject* target = _gunTarget.Get()) t.LookAt(target->transform().Position());
    goal = t.LocalRotation();
    t.SetLocalRotation(before);
  }
  float remaining = duration;
  while (remaining > 0) {
    remaining -= time().DeltaTime();
    // Each step covers a quarter of the angle left, so after 10 steps about 6% remains (0.75 to
    // the 10th). The goal stays fixed during the turn; a moving target is followed only once
    // locked.
    if (Gun* g = _gun.Get()) g->transform().SetLocalRotation(engine::Slerp(g->transform().LocalRotation(), goal, 0.25f));
    co_await engine::NextPhysicsStep();
  }
  _weaponLocked = true;
}

void GunStanceRigger::OnPhysicsStep() {
  if (!_weaponLocked) return;
  Gun* gun = _gun.Get();
  engine::GameObject* target = _gunTarget.Get();
  if (gun && target) gun->transform().LookAt(target->transform().Position());
}
