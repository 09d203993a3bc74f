/*
 * Mutes one side of the body at a time: SwitchHand picks the side and zeroes it, and SetWeight
 * then skips it.
 */
#include "game/weapons/OneSidedRigger.h"

#include <algorithm>

void OneSidedRigger::SetSides(std::vector<engine::MultiAimConstraint*> left, std::vector<engine::MultiAimConstraint*> right) {
  _leftRiggers.assign(left.begin(), left.end());
  _rightRiggers.assign(right.begin(), right.end());
}

void OneSidedRigger::SetWeight(float weight) {
  for (auto* c : aimRigArray) {
    // Until the first SwitchHand the list is empty, so the weight reaches the whole array.
    const bool inactive = std::any_of(_inactiveSide.begin(), _inactiveSide.end(),
                                      [c](const engine::Handle<engine::MultiAimConstraint>& h) { return h.Get() == c; });
    if (!inactive) c->SetWeight(weight);
  }
}

void OneSidedRigger::SwitchHand(WeaponSwitcher::Hand hand) {
  // The side leaving the list keeps its old weight until the next SetWeight.
  _inactiveSide = hand == WeaponSwitcher::Hand::Right ? _leftRiggers : _rightRiggers;
  for (auto& h : _inactiveSide)
    if (engine::MultiAimConstraint* c = h.Get()) c->SetWeight(0);
}
