#pragma once
// The one-handed rig of ladders and ropes: the side of the body that does not hold the gun
// is left out of the aim.

#include <vector>

#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/WeaponSwitcher.h"

class OneSidedRigger : public GunStanceRigger {
 public:
  // Sets the aim constraints outside the inactive side; leaves the IK constraints alone.
  void SetWeight(float weight) override;
  void SwitchHand(WeaponSwitcher::Hand hand);

  void SetSides(std::vector<engine::MultiAimConstraint*> left, std::vector<engine::MultiAimConstraint*> right);

  static void Describe(engine::TypeBuilder<OneSidedRigger>& t) {
    t.Base<GunStanceRigger>()
        .Field("_leftRiggers", &OneSidedRigger::_leftRiggers)
        .Field("_rightRiggers", &OneSidedRigger::_rightRiggers);
  }

 private:
  std::vector<engine::Handle<engine::MultiAimConstraint>> _leftRiggers;
  std::vector<engine::Handle<engine::MultiAimConstraint>> _rightRiggers;
  std::vector<engine::Handle<engine::MultiAimConstraint>> _inactiveSide;
};
