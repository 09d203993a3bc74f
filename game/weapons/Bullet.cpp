/*
 * Launches an armed projectile and retires it. Init records the shooter and the damage, the first
 * frame sets scale, velocity and lifetime, and after that a contact, the timer or the enter-game
 * signal destroys the bullet, whichever comes first.
 */
#include "game/weapons/Bullet.h"

#include "signals/CommonSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/GunKeeper.h"

void Bullet::Describe(engine::TypeBuilder<Bullet>& t) { t.Field("_config", &Bullet::_config); }

void Bullet::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void Bullet::Init(GunKeeper* releaser, std::int32_t damage) {
  _releaser = releaser;
  _damage = damage;
  _initialized = true;
}

void Bullet::OnFirstFrame() {
  // Every entry into play clears the bullets in flight; the bus drops the handler of a
  // destroyed bullet by itself.
  if (_bus) _bus->Subscribe<TavrinDemo::Signals::Common::EnterGameSignal>(this, &Bullet::AutoDestroy);
  static const BulletConfig kDefaults{};
  const BulletConfig& config = _config ? *_config : kDefaults;
  transform().SetLocalScale(config.size);
  if (auto* body = GetComponent<engine::Rigidbody>()) body->SetVelocity(transform().Forward() * config.Speed);
  // At the default 50 units per second and 5 seconds, an untouched bullet covers about 250 units.
  Invoke([this] { AutoDestroy(); }, config.autoDieTime);
}

// Both the timer and the signal end here, so a bullet already on its way out is left alone.
void Bullet::AutoDestroy() {
  if (!gameObject().IsBeingDestroyed()) world().Destroy(gameObject());
}

void Bullet::OnCollisionEnter(const engine::Collision& collision) {
  if (!_initialized || !collision.gameObject) return;
  GunKeeper* struck = collision.gameObject->GetComponentInParent<GunKeeper>();
  if (!struck) struck = collision.gameObject->GetComponentInChildren<GunKeeper>();
  // Scenery has no keeper, so struck is null; the second test still counts that as a hit when the
  // shooter is gone and both sides are null.
  if (struck != _releaser.Get() || !struck) {
    // Listeners run before the destroy, while the bullet's damage and releaser can still be read.
    Collided.Invoke(*this, collision);
    world().Destroy(gameObject());
    return;
  }
  engine::Log::Info("{}{}", struck->gameObject().Name(), kSelfShotPrevented);
}
