/*
 * Keeps one gun and one active stance rig in step. SwitchGun replaces the held gun with a copy of
 * a template and enters the rig for its stance, while ApplyCustomRig swaps that rig for a ladder
 * or rope rig and later restores it from _savedRig. Both change rigs through Leave and then
 * EnterRig, which also passes the rig and gun on to the keeper. OnCreate must have run first,
 * since it builds the lookups they depend on.
 */
#include "game/weapons/WeaponSwitcher.h"

#include <typeinfo>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/movement/Player.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunKeeper.h"
#include "game/weapons/GunStanceRigger.h"
#include "game/weapons/GunSwinger.h"
#include "game/weapons/OneSidedRigger.h"

void WeaponSwitcher::Describe(engine::TypeBuilder<WeaponSwitcher>& t) {
  // Only the wiring is described; the current gun, current rig and saved rig are runtime state and
  // are left out.
  t.Field("_handGunRig", &WeaponSwitcher::_handGunRig)
      .Field("_shotGunRig", &WeaponSwitcher::_shotGunRig)
      .Field("_assaultRiffleRig", &WeaponSwitcher::_assaultRiffleRig)
      .Field("_ladderRigger", &WeaponSwitcher::_ladderRigger)
      .Field("_ropeRigger", &WeaponSwitcher::_ropeRigger)
      .Field("_gunPlaceRight", &WeaponSwitcher::_gunPlaceRight)
      .Field("_gunPlaceLeft", &WeaponSwitcher::_gunPlaceLeft)
      .Field("_animator", &WeaponSwitcher::_animator);
}

void WeaponSwitcher::SetRigs(GunStanceRigger* handGun, GunStanceRigger* shotGun, GunStanceRigger* assaultRiffle,
                             OneSidedRigger* ladder, OneSidedRigger* rope) {
  _handGunRig = handGun;
  _shotGunRig = shotGun;
  _assaultRiffleRig = assaultRiffle;
  _ladderRigger = ladder;
  _ropeRigger = rope;
}

void WeaponSwitcher::SetGunPlaces(engine::GameObject* right, engine::GameObject* left) {
  _gunPlaceRight = right;
  _gunPlaceLeft = left;
}

void WeaponSwitcher::SetAnimator(engine::Animator* animator) { _animator = animator; }

// Copies the rig wiring into the lookups, so SetRigs has to come before this. A later SetRigs
// would not reach the dictionary or the custom list.
void WeaponSwitcher::OnCreate() {
  _gunStanceDictionary[GunStance::Handgun] = _handGunRig;
  _gunStanceDictionary[GunStance::Shotgun] = _shotGunRig;
  _gunStanceDictionary[GunStance::AssaultRiffle] = _assaultRiffleRig;
  _customRiggers.clear();
  _customRiggers.push_back(engine::Handle<GunStanceRigger>(_ladderRigger.Get()));
  _customRiggers.push_back(engine::Handle<GunStanceRigger>(_ropeRigger.Get()));
  _gunKeeper = GetComponentInParent<GunKeeper>();
}

bool WeaponSwitcher::IsCustom(const GunStanceRigger* rig) const {
  // An unset ladder or rope rig leaves an empty handle in the list, which a null rig would
  // otherwise match.
  if (!rig) return false;
  for (auto& h : _customRiggers)
    if (h.Get() == rig) return true;
  return false;
}

void WeaponSwitcher::Leave(GunStanceRigger* rig) {
  if (!rig) return;
  rig->SetWeight(0);
  rig->gameObject().SetActive(false);
}

void WeaponSwitcher::EnterRig(GunStanceRigger* rig) {
  // The rig keeps the weights it had when it was last left; the next aim raises them.
  _currentRig = rig;
  // With a null rig the switcher is left without a current rig, and the keeper is not told.
  if (!rig) return;
  rig->gameObject().SetActive(true);
  GunKeeper* keeper = _gunKeeper.Get();
  rig->Init(_currentGun.Get(), keeper ? keeper->AimTarget() : nullptr);
  if (keeper) keeper->SwitchWeapon(rig, _currentGun.Get());
}

void WeaponSwitcher::SwitchGun(Gun& gun) {
  const GunConfig* config = gun.Config().get();
  // A gun without a configuration is held as a handgun, and the animator step at the end is
  // skipped for it.
  const GunStance stance = config ? config->gunStance : GunStance::Handgun;
  // Checking count first keeps operator[] from inserting an empty entry for an unknown stance.
  GunStanceRigger* stanceRig = _gunStanceDictionary.count(stance) ? _gunStanceDictionary[stance].Get() : nullptr;
  engine::GameObject* place = _gunPlaceRight.Get();
  if (!stanceRig || !place) {
    // Equipping would leave the holder with a gun no rig can hold: refuse, keep the old gun.
    engine::Log::Error("{}: cannot equip {}: no {} for its stance", gameObject().Name(), gun.gameObject().Name(),
                       stanceRig ? "right-hand socket" : "rig");
    return;
  }

  if (Gun* held = _currentGun.Get()) world().Destroy(held->gameObject());
  engine::GameObject& copy = world().Instantiate(gun.gameObject(), place->transform());
  // The Gun component may sit on a child of the copied object, hence the search below its root.
  _currentGun = copy.GetComponentInChildren<Gun>();

  GunKeeper* keeper = _gunKeeper.Get();
  // The exact type is compared, so a keeper of a class derived from Player does not pass. The
  // swinger has to be given the new gun because the one it was last given is being destroyed.
  if (keeper && typeid(*keeper) == typeid(Player))
    if (GunSwinger* swinger = static_cast<Player*>(keeper)->GunSwinger(); swinger && _currentGun) swinger->Init(*_currentGun.Get());

  // Leaving comes first because both guns may share a stance. The same rig is then switched off
  // and on again and initialised with the new gun; in the reverse order it would end up inactive.
  Leave(_currentRig.Get());
  EnterRig(stanceRig);

  if (engine::Animator* a = _animator.Get(); a && config) {
    // The plain controller wins over the overrider; with neither set, the animator keeps its
    // present controller.
    if (config->animatorController)
      a->SetController(config->animatorController);
    else if (config->animatorOverrider)
      a->SetController(config->animatorOverrider);
  }
}

void WeaponSwitcher::ResetHand() {
  Gun* gun = _currentGun.Get();
  engine::GameObject* right = _gunPlaceRight.Get();
  if (!gun || !right) return;
  gun->transform().SetParent(&right->transform(), true);
  gun->transform().SetLocalPosition({0, 0, 0});
}

void WeaponSwitcher::TrySwitchHand(Hand hand) {
  if (!IsCustom(_currentRig.Get())) return;
  Gun* gun = _currentGun.Get();
  if (gun) {
    engine::GameObject* place = hand == Hand::Right ? _gunPlaceRight.Get() : _gunPlaceLeft.Get();
    if (place) gun->transform().SetParent(&place->transform(), true);
    if (hand == Hand::Left) gun->transform().SetLocalEulerAngles({0, -90, 90});
    gun->transform().SetLocalPosition({0, 0, 0});
  }
  // The rig changes sides even when no gun is held.
  if (auto* oneSided = dynamic_cast<OneSidedRigger*>(_currentRig.Get())) oneSided->SwitchHand(hand);
}

void WeaponSwitcher::ApplyCustomRig(Track::CustomRig rig) {
  GunStanceRigger* current = _currentRig.Get();
  const bool custom = IsCustom(current);
  GunStanceRigger* next = current;
  if (rig == Track::CustomRig::None) {
    // Without a custom rig there is nothing to undo, so repeated None calls have no effect.
    if (!custom) return;
    // The gun may be in the left hand, and the stance rigs expect it back in the right socket.
    ResetHand();
    next = _savedRig.Get();
  } else {
    // Saved only when coming from a stance rig. Going handgun, ladder, rope, None keeps the
    // handgun rig saved throughout and returns to it.
    if (!custom) _savedRig = current;
    if (rig == Track::CustomRig::Ladder) next = _ladderRigger.Get();
    if (rig == Track::CustomRig::Rope) next = _ropeRigger.Get();
  }
  Leave(current);
  EnterRig(next);
}
