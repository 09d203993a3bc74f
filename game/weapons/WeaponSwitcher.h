#pragma once
// Equips guns into the stance rig their configuration names, swaps hands on ladders and ropes,
// and applies the one-handed rigs of ladder and rope tracks.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "game/movement/Track.h"

namespace engine {
class Animator;
struct AnimatorController;
struct AnimatorOverrideController;
}  // namespace engine

class Gun;
class GunKeeper;
class GunStanceRigger;
class OneSidedRigger;

class WeaponSwitcher : public engine::Component {
 public:
  enum class GunStance : std::int32_t { Handgun = 0, AssaultRiffle = 1, Shotgun = 2 };
  enum class Hand : std::int32_t { Left = 0, Right = 1 };

  Gun* CurrentGun() const { return _currentGun.Get(); }
  GunStanceRigger* CurrentRig() const { return _currentRig.Get(); }
  GunStanceRigger* SavedRig() const { return _savedRig.Get(); }

  // Equips a copy of the gun template in the right hand.
  void SwitchGun(Gun& gun);
  void ResetHand();
  // Only while a ladder or rope rig is active.
  void TrySwitchHand(Hand hand);
  void ApplyCustomRig(Track::CustomRig rig);

  // Scene wiring (editor data).
  void SetRigs(GunStanceRigger* handGun, GunStanceRigger* shotGun, GunStanceRigger* assaultRiffle, OneSidedRigger* ladder,
               OneSidedRigger* rope);
  void SetGunPlaces(engine::GameObject* right, engine::GameObject* left);
  void SetAnimator(engine::Animator* animator);

  static void Describe(engine::TypeBuilder<WeaponSwitcher>& t);

 protected:
  void OnCreate() override;

 private:
  bool IsCustom(const GunStanceRigger* rig) const;
  void EnterRig(GunStanceRigger* rig);
  static void Leave(GunStanceRigger* rig);

  engine::Handle<GunStanceRigger> _handGunRig;
  engine::Handle<GunStanceRigger> _shotGunRig;
  engine::Handle<GunStanceRigger> _assaultRiffleRig;
  engine::Handle<OneSidedRigger> _ladderRigger;
  engine::Handle<OneSidedRigger> _ropeRigger;
  engine::Handle<GunKeeper> _gunKeeper;
  engine::Handle<GunStanceRigger> _savedRig;
  engine::Handle<engine::GameObject> _gunPlaceRight;
  engine::Handle<engine::GameObject> _gunPlaceLeft;
  engine::Handle<engine::Animator> _animator;
  engine::Handle<Gun> _currentGun;
  engine::Handle<GunStanceRigger> _currentRig;
  std::vector<engine::Handle<GunStanceRigger>> _customRiggers;
  std::map<GunStance, engine::Handle<GunStanceRigger>> _gunStanceDictionary;
};
