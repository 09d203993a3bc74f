#pragma once
// A projectile that flies straight, reports its first contact with anything but the character
// that fired it, and then goes away; untouched, it goes away after its lifetime or when the
// game is entered again.

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "game/weapons/BulletConfig.h"

class GunKeeper;

class Bullet : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kSelfShotPrevented = "'s self-shot prevented";

  GunKeeper* Releaser() const { return _releaser.Get(); }
  std::int32_t Damage() const { return _damage; }
  bool Initialized() const { return _initialized; }
  const std::shared_ptr<BulletConfig>& Config() const { return _config; }
  void SetConfig(std::shared_ptr<BulletConfig> config) { _config = std::move(config); }

  // Arms the bullet; contacts before this are ignored.
  void Init(GunKeeper* releaser, std::int32_t damage);

  engine::Event<Bullet&, const engine::Collision&> Collided;

  void Inject(engine::di::Container& container) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  static void Describe(engine::TypeBuilder<Bullet>& t);

 protected:
  void OnFirstFrame() override;

 private:
  void AutoDestroy();

  std::shared_ptr<BulletConfig> _config;
  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<GunKeeper> _releaser;
  std::int32_t _damage = 0;
  bool _initialized = false;
};
