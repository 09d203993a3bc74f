/*
 * Turns one call to Shoot into one or more bullets copied from the configured template. The first
 * bullet leaves at once and straight; the rest get a random spread and leave either in the same
 * call or one by one from a routine. Each copy is placed at the muzzle, turned, armed with the
 * keeper and the damage, and then announced through Shooted. The inventory calls read and write
 * the shared configuration, and do without it when none is set.
 */
#include "game/weapons/Gun.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/GunKeeper.h"
#include "game/weapons/RandomUtils.h"
#include "game/weapons/WeaponSwitcher.h"

void GunConfig::Describe(engine::TypeBuilder<GunConfig>& t) {
  t.Field("maxLaserDistance", &GunConfig::maxLaserDistance)
      .Field("bulletsCount", &GunConfig::bulletsCount)
      .Field("speadAngle", &GunConfig::speadAngle)
      .Field("inQueueBulletDelay", &GunConfig::inQueueBulletDelay)
      .Field("randomizeBulletSpawnPoint", &GunConfig::randomizeBulletSpawnPoint)
      .Field("minYRandomOffset", &GunConfig::minYRandomOffset)
      .Field("maxYRandomOffset", &GunConfig::maxYRandomOffset)
      .Field("minZRandomOffset", &GunConfig::minZRandomOffset)
      .Field("maxZRandomOffset", &GunConfig::maxZRandomOffset)
      .Field("bulletSampler", &GunConfig::bulletSampler)
      .Field("animatorController", &GunConfig::animatorController)
      .Field("animatorOverrider", &GunConfig::animatorOverrider)
      .Field("gunStance", &GunConfig::gunStance)
      .Field("name", &GunConfig::name)
      .Field("cost", &GunConfig::cost)
      .Field("sprite", &GunConfig::sprite)
      .Field("unlocked", &GunConfig::unlocked)
      .Field("damagePerBullet", &GunConfig::damagePerBullet);
}

void Gun::Describe(engine::TypeBuilder<Gun>& t) {
  t.Field("spawnPoint", &Gun::spawnPoint)
      .Field("firstHandTarget", &Gun::firstHandTarget)
      .Field("secondHandTarget", &Gun::secondHandTarget)
      .Field("_config", &Gun::_config)
      .Field("_fakeHand", &Gun::_fakeHand);
}

void PlayerGun::Describe(engine::TypeBuilder<PlayerGun>& t) { t.Base<Gun>(); }

void Gun::SetParts(engine::GameObject* spawn, engine::GameObject* firstHand, engine::GameObject* secondHand,
                   engine::GameObject* fakeHand) {
  spawnPoint = spawn;
  firstHandTarget = firstHand;
  secondHandTarget = secondHand;
  _fakeHand = fakeHand;
}

// Records the pose the gun was placed in, which RestorePositionInHand later puts back; a restore
// before the first frame would use the zero position and identity rotation instead. A missing
// keeper is only logged here: Shoot does not test for one.
void Gun::OnFirstFrame() {
  _startPos = transform().LocalPosition();
  _startRot = transform().LocalRotation();
  gunKeeper = GetComponentInParent<GunKeeper>();
  if (!gunKeeper) engine::Log::Error("{}{}{}", kWithoutKeeperPrefix, gameObject().Name(), kWithoutKeeperSuffix);
}

void Gun::OnEquip(Player& player) {
  if (::WeaponSwitcher* s = player.WeaponSwitcher()) s->SwitchGun(*this);
}
std::int32_t Gun::GetCost() { return _config ? _config->cost : 0; }
std::shared_ptr<engine::Sprite> Gun::GetSprite() { return _config ? _config->sprite : nullptr; }
std::string Gun::GetName() { return _config ? _config->name : std::string(); }
// A gun without a configuration reads as locked, and Unlock cannot change that.
bool Gun::IsUnlocked() { return _config && _config->unlocked; }
void Gun::Unlock() {
  if (_config) _config->unlocked = true;
}
void Gun::Lock() {
  if (_config) _config->unlocked = false;
}

void Gun::DisableFakeHand() {
  if (engine::GameObject* hand = _fakeHand.Get()) hand->SetActive(false);
}
void Gun::EnableFakeHand() {
  if (engine::GameObject* hand = _fakeHand.Get()) hand->SetActive(true);
}
void Gun::RestorePositionInHand() {
  transform().SetLocalPosition(_startPos);
  transform().SetLocalRotation(_startRot);
}

// The first bullet does not depend on bulletsCount, so a count of 0 or 1 still fires one. With a
// count of 5 and no delay, the loop runs i from 1 to 4 and adds four spread bullets to the
// straight one.
void Gun::Shoot() {
  ReleaseBullet(false);
  if (!_config) return;
  if (_config->inQueueBulletDelay != 0) {
    // With a count of 3 and a delay of 0.1, bullets leave at about 0, 0.1 and 0.2 scaled seconds.
    // Shoot returns after the first.
    StartRoutine(BulletQueue());
    return;
  }
  for (std::int32_t i = 1; i < _config->bulletsCount; ++i) ReleaseBullet(true);
}

// The configuration is read afresh at every step; the routine ends after the last bullet.
engine::Routine Gun::BulletQueue() {
  // The configuration is tested on each pass because SetConfig may replace or clear it during a
  // wait; a lowered count ends the queue early.
  for (std::int32_t i = 1; _config && i < _config->bulletsCount; ++i) {
    co_await engine::Seconds{_config->inQueueBulletDelay};
    ReleaseBullet(true);
  }
}

void Gun::ReleaseBullet(bool withSpread) {
  engine::GameObject* sampler = _config ? _config->bulletSampler.Get() : nullptr;
  engine::GameObject* spawn = spawnPoint.Get();
  if (!sampler || !spawn) {
    // When both parts are missing, the message names the bullet template.
    engine::Log::Error("Gun {} cannot release a bullet: no {}", gameObject().Name(), sampler ? "spawn point" : "bullet template");
    return;
  }
  const engine::Transform& muzzle = spawn->transform();
  engine::GameObject& copy = world().Instantiate(*sampler, muzzle.Position(), engine::LookRotation(muzzle.Forward()));
  // _config needs no test from here on: the sampler came from it, so a null configuration has
  // already returned above.
  if (withSpread) {
    // The copy's rotation keeps world up, so its right axis is level: the spread is vertical only.
    copy.transform().SetForward(RandomUtils::GetRandom2DSpread(copy.transform(), SpreadType::ZY, _config->speadAngle));
  }
  Bullet* bullet = copy.GetComponentInChildren<Bullet>();
  if (!bullet) {
    engine::Log::Error("Gun {}: its bullet template carries no Bullet", gameObject().Name());
    return;
  }
  // Arming comes before the event, so that listeners see the final releaser and damage.
  bullet->Init(gunKeeper.Get(), _config->damagePerBullet);
  Shooted.Invoke(*bullet);
}
