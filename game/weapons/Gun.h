#pragma once
// A gun model a character holds. It fires by copying its configured bullet template at its
// spawn point, one bullet or several at once or in a timed queue; it is also the item the
// weapon inventory sells and equips.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "game/weapons/GunConfig.h"

class Bullet;
class GunKeeper;
class Player;

class Gun : public engine::Component {
 public:
  static constexpr const char* kWithoutKeeperPrefix = "Gun ";
  static constexpr const char* kWithoutKeeperSuffix = " without gun keeper cannot shoot!";

  const std::shared_ptr<GunConfig>& Config() const { return _config; }
  engine::Transform* FirstHandTarget() const { return firstHandTarget ? &firstHandTarget->transform() : nullptr; }
  engine::Transform* SecondHandTarget() const { return secondHandTarget ? &secondHandTarget->transform() : nullptr; }
  engine::GameObject* SpawnPoint() const { return spawnPoint.Get(); }
  GunKeeper* Keeper() const { return gunKeeper.Get(); }

  // Inventory operations; the unlock state is the shared configuration's.
  virtual void OnEquip(Player& player) final;
  virtual std::int32_t GetCost() final;
  virtual std::shared_ptr<engine::Sprite> GetSprite() final;
  virtual std::string GetName() final;
  virtual bool IsUnlocked() final;
  virtual void Unlock() final;
  virtual void Lock() final;
  virtual void Shoot();

  void DisableFakeHand();
  void EnableFakeHand();
  void RestorePositionInHand();

  // Once per released bullet, right after it is armed.
  engine::Event<Bullet&> Shooted;

  // Scene wiring (editor data).
  void SetConfig(std::shared_ptr<GunConfig> config) { _config = std::move(config); }
  void SetParts(engine::GameObject* spawn, engine::GameObject* firstHand, engine::GameObject* secondHand,
                engine::GameObject* fakeHand);

  static void Describe(engine::TypeBuilder<Gun>& t);

 protected:
  void OnFirstFrame() override;

  engine::Handle<engine::GameObject> spawnPoint;
  engine::Handle<GunKeeper> gunKeeper;

 private:
  void ReleaseBullet(bool withSpread);
  engine::Routine BulletQueue();

  engine::Handle<engine::GameObject> firstHandTarget;
  engine::Handle<engine::GameObject> secondHandTarget;
  std::shared_ptr<GunConfig> _config;
  engine::Handle<engine::GameObject> _fakeHand;
  glm::vec3 _startPos{0};
  glm::quat _startRot{1, 0, 0, 0};
};

// The player's guns; nothing of their own.
class PlayerGun : public Gun {
 public:
  static void Describe(engine::TypeBuilder<PlayerGun>& t);
};
