#pragma once
// An enemy: a gun keeper placed in a level. It holds a starting gun, may stay hidden until the
// runner reaches its appearing zone, turns to aim at the runner when a duel starts and fires
// back when the runner's shot misses. Any bullet from another character kills it; a bullet
// whose first contact lands on the head is a headshot, scores double and shows a message.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "game/enemies/EnemyConfig.h"
#include "game/weapons/GunKeeper.h"

namespace engine {
class Collider;
class Rigidbody;
}  // namespace engine

class Gun;
class LevelManager;
class Player;

class Enemy : public GunKeeper, public engine::di::Injectable {
 public:
  static constexpr const char* kSelfShotPrevented = "'s self-shot prevented";
  static constexpr const char* kAddScoreLine = "Add score: {}";
  static constexpr std::int32_t kEnemyLayer = 7;
  static constexpr std::int32_t kEnemyDeadLayer = 8;
  static constexpr float kDisableCollisionsDelay = 0.5f;  // real seconds
  static constexpr float kHeadshotMessageLife = 1.0f;     // scaled seconds at most

  // Points for one hit: double for the head, times the level's place in the list plus one
  // (a level placed in the scene, index -1, scores nothing).
  static std::int32_t ScoreFor(bool headshot, std::int32_t levelIndex);

  // The enemy's look point; while it aims, it hangs under the runner.
  engine::Transform* AimTarget() const override;
  bool Dead() const { return dead; }
  std::int32_t LastScore() const { return _score; }
  const std::shared_ptr<EnemyConfig>& Config() const { return _config; }
  engine::Collider* HeadCollider() const { return _headCollider.Get(); }

  // The duel has started: turn toward the runner.
  void AimAtPlayer(Player& player);
  // The runner's shot missed: fire back after the response time.
  void KillPlayer();
  void Appear();
  void Disappear();
  // Back to idle at the start pose, alive, with the start gun.
  virtual void ResetOnLevelStart();

  // Moves every collider's object to the dead layer after `delay` real seconds.
  engine::Routine DisableCollisionsAfter(float delay);
  void EnableCollisions();

  // Raised after every valid hit, with whether it struck the head.
  engine::Event<bool> Hitted;

  void Inject(engine::di::Container& container) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Scene wiring (editor data), and collaborators where no container injects them.
  void SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager);
  void SetStartGun(::Gun* gun);
  void SetConfig(std::shared_ptr<EnemyConfig> config) { _config = std::move(config); }
  void SetHeadCollider(engine::Collider* head);
  void SetHeadshotMessageSampler(engine::GameObject* sampler);

  static void Describe(engine::TypeBuilder<Enemy>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void ReceiveHit(Bullet& bullet, bool headshot) override;
  void Die() override;

  engine::di::SignalBus* Bus() const { return _bus; }
  engine::Rigidbody* Body() const;
  static float PrepareDuration();

 private:
  engine::Routine FireBack();
  void AddScore(bool headshot);
  void ShowHeadshotMessage();
  void EquipStartGun();
  void SetCollidersLayer(std::int32_t layer);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  engine::Handle<::Gun> _startGun;
  std::shared_ptr<EnemyConfig> _config;
  engine::Handle<engine::Collider> _headCollider;
  engine::Handle<engine::GameObject> _headshotMessageSampler;
  glm::vec3 _startPos{0};
  glm::quat _startRot{1, 0, 0, 0};
  std::int32_t _score = 10;
  const std::int32_t _enemyLayer = kEnemyLayer;
  const std::int32_t _enemyDeadLayer = kEnemyDeadLayer;
};
