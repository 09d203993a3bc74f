#pragma once
// Drives one weapon-stance rig object: the weights of its aim and IK constraints, the left
// hand's grip on the gun, and the lock that keeps the gun pointed at the holder's aim point.

#include <vector>

#include "engine/animation/Rigging.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

class Gun;

class GunStanceRigger : public engine::Component {
 public:
  void Init(Gun* gun, engine::Transform* target);
  virtual void SetWeight(float weight);
  // Mean weight of the aim constraints (0 for a rig without any).
  float Weight() const;
  // A routine for this rig: slerps the gun a quarter of the way to its aim each step, then locks.
  engine::Routine LockWeapon(float duration);
  // Starts LockWeapon on this rig and keeps it, so that unlocking can stop it.
  void StartLock(float duration);
  // Also stops a lock still turning the gun, which would otherwise lock it when it ends.
  void UnlockWeapon();
  bool WeaponLocked() const { return _weaponLocked; }

  Gun* GetGun() const { return _gun.Get(); }
  engine::TwoBoneIKConstraint* LeftHandConstraint() const { return _leftHandConstraint.Get(); }
  void SetLeftHandConstraint(engine::TwoBoneIKConstraint* c) { _leftHandConstraint = c; }
  const std::vector<engine::MultiAimConstraint*>& AimRigs() const { return aimRigArray; }

  static void Describe(engine::TypeBuilder<GunStanceRigger>& t) {
    t.Field("_leftHandConstraint", &GunStanceRigger::_leftHandConstraint);
  }

 protected:
  void OnCreate() override;
  void OnPhysicsStep() override;

  engine::Handle<engine::RigBuilder> builder;
  std::vector<engine::MultiAimConstraint*> aimRigArray;
  std::vector<engine::TwoBoneIKConstraint*> IKRigArray;

 private:
  engine::Handle<engine::TwoBoneIKConstraint> _leftHandConstraint;
  engine::Handle<Gun> _gun;
  engine::Handle<engine::GameObject> _gunTarget;
  bool _weaponLocked = false;
  engine::RoutineHandle _lock;
};
