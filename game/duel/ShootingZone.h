#pragma once
// A trigger volume on the track where a duel starts. When the runner enters it, the zone
// switches itself off, lets its enemy turn to the runner, freezes the characters' animations
// and announces the duel on its level's bus. Then it judges every bullet the runner fires:
// a bullet that strikes the enemy wins the duel (the enemy reports the hit); a bullet that
// strikes anything else, or recedes from the enemy beyond the miss distance, is a miss; when
// every bullet of the shot has missed, the enemy fires back.

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Contact.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"

namespace engine::di {
class SignalBus;
}

class Bullet;
class Enemy;
class Gun;
class Player;

class ShootingZone : public engine::Component {
 public:
  Enemy* TargetEnemy() const { return _targetEnemy.Get(); }
  Player* CurrentPlayer() const { return _player.Get(); }
  // Bullets of the duel still being judged, nearest-last distances included.
  std::size_t JudgedBullets() const { return _distanceDictionary.size(); }
  float BulletMissThreshold() const { return _bulletMissThreshold; }
  // Its trigger is on: its duel is still to come in this run.
  bool Armed() const;

  // A tutorial duel: the gun swinger locks the laser on the enemy. Cleared by the level reset.
  bool Rigged = false;

  // The runner entered: the duel starts, unless its enemy is dead already (a stray bullet):
  // then the zone only switches itself off, the duel counts as won and false is returned.
  bool Init(Player& player);
  // The runner's gun released a bullet during the duel.
  void AddBulletInHitMissHandling(Bullet& bullet);
  // Back to armed for a new level run.
  void ResetOnLevelStart();
  // Testers' shortcut (the space key): ends a running duel as won without a hit.
  void DebugWinScene();

  void SetTargetEnemy(Enemy* enemy);

  static void Describe(engine::TypeBuilder<ShootingZone>& t);

 protected:
  void OnFrame() override;
  void OnPhysicsStep() override;

 private:
  void HandlePlayerHit(bool headshot);
  void BulletCollisionHandler(Bullet& bullet, const engine::Collision& collision);
  void BulletMissed(Bullet& bullet);
  engine::Routine WonDuel(bool headshot);
  void ClearDictionary();
  void UnsubscribeFromGun();
  void SetTrigger(bool on);
  engine::di::SignalBus* LevelBus() const;
  float DistanceToEnemy(const Bullet& bullet) const;
  std::vector<std::pair<engine::Handle<Bullet>, float>>::iterator Find(const Bullet& bullet);

  engine::Handle<Enemy> _targetEnemy;
  engine::Handle<Player> _player;
  const float _bulletMissThreshold = 5;
  // In the order the bullets were released; an entry outlives a bullet destroyed before it was judged.
  std::vector<std::pair<engine::Handle<Bullet>, float>> _distanceDictionary;
  engine::Handle<Gun> _subscribedGun;
};
