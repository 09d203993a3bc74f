#pragma once
// The point the vertical camera view looks at. It follows the runner's height and depth
// and keeps its own x; during a duel against a higher enemy it rises to the middle between
// the two, never below the runner.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class Enemy;
class GunKeeper;
class Player;
class ShootingStartedSignal;

class VerticalCameraAnchor : public engine::Component {
 public:
  // The level sets the runner on every anchor it holds at load.
  void Init(Player& player);
  void ResetOnLevelStart();

  Player* GetPlayer() const { return _player.Get(); }
  // The object of the running duel's enemy, or null.
  engine::GameObject* EnemyTransform() const { return _enemyTransform.Get(); }

  static void Describe(engine::TypeBuilder<VerticalCameraAnchor>&) {}

 protected:
  void OnFirstFrame() override;
  void OnPhysicsStep() override;

 private:
  void ShootingStartedHandle(const ShootingStartedSignal& signal);
  void OnEnemyDied(GunKeeper& enemy);

  engine::Handle<Player> _player;
  engine::Handle<engine::GameObject> _enemyTransform;
};
