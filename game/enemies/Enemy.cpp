/*
 * Supplies the enemy's look point as its aim target, lets a single hit kill it, and stops its
 * routines on a restart.
 */
#include "game/enemies/Enemy.h"

#include "engine/core/GameObject.h"

engine::Transform* Enemy::AimTarget() const {
  engine::GameObject* look = targetForLooking.Get();
  return look ? &look->transform() : nullptr;
}

void Enemy::ReceiveHit(Bullet&, bool) { Die(); }

void Enemy::ResetOnLevelStart() { StopAllRoutines(); }
