#pragma once
// A trigger volume in the level where a duel starts: the runner entering it stops and faces
// the zone's enemy. This holds what the runner calls; the judging of the duel's bullets comes
// with the rest of the zone.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class Enemy;
class Player;

class ShootingZone : public engine::Component {
 public:
  Enemy* TargetEnemy() const { return _targetEnemy.Get(); }
  // A rigged zone runs the tutorial's sway.
  bool Rigged() const { return _rigged; }
  Player* CurrentPlayer() const { return _player.Get(); }

  // The runner entered: the zone switches its trigger off, so it acts once per level run.
  void Init(Player& player);
  // Back on for a new run.
  void ResetOnLevelStart();

  void SetTargetEnemy(Enemy* enemy);
  void SetRigged(bool rigged) { _rigged = rigged; }

  static void Describe(engine::TypeBuilder<ShootingZone>& t);

 private:
  engine::Handle<Enemy> _targetEnemy;
  bool _rigged = false;
  engine::Handle<Player> _player;
};
