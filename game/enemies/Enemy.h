#pragma once
// An enemy: a gun keeper that faces the runner in a duel. This holds what the runner and the
// zones need of it; appearing, aiming back and firing back come with the rest of the enemy.

#include "engine/core/Reflection.h"
#include "game/weapons/GunKeeper.h"

class Enemy : public GunKeeper {
 public:
  // The enemy's look point.
  engine::Transform* AimTarget() const override;
  bool Dead() const { return dead; }
  // Back to the start of a level run; the level calls it on every active enemy on a restart.
  virtual void ResetOnLevelStart();

  static void Describe(engine::TypeBuilder<Enemy>& t) { t.Base<GunKeeper>(); }

 protected:
  void ReceiveHit(Bullet& bullet, bool headshot) override;
};
