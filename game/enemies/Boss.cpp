/*
 * Turns hits into lost hit points, and a survived hit into a move to the next teleport point.
 * ReceiveHit counts each bullet once, then either ends in Die or starts MoveToNextPoint, whose
 * handle _move tells whether a move is under way. _tpIndex advances when a move starts, not when
 * the boss arrives. ResetOnLevelStart puts hit points, index, remembered bullets and animator
 * state back for a new run.
 */
#include "game/enemies/Boss.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/weapons/Bullet.h"

void Boss::SetBossData(std::int32_t startHP, std::string name, std::vector<BossTPPoint*> points) {
  _startHP = startHP;
  _bossName = std::move(name);
  _bossTpPoints.assign(points.begin(), points.end());
}

void Boss::OnFirstFrame() {
  Enemy::OnFirstFrame();
  _currentHP = _startHP;
}

bool Boss::AlreadyDamagedBy(const Bullet& bullet) const {
  return std::any_of(_bulletDamageReceived.begin(), _bulletDamageReceived.end(),
                     [&](const engine::Handle<Bullet>& b) { return b.Get() == &bullet; });
}

void Boss::ReceiveHit(Bullet& bullet, bool headshot) {
  // Every contact shows the hit, even a repeated one of the same bullet.
  if (engine::Animator* a = animator.Get()) {
    a->SetLayerWeight(kHitLayer, 1);
    a->SetTrigger(kHitTrigger);
  }
  if (AlreadyDamagedBy(bullet)) return;
  _bulletDamageReceived.emplace_back(&bullet);
  // With 3 hit points, a headshot of damage 1 leaves 3 - 1 * 2 = 1 and a second one gives -1, so
  // the death test below has to accept values under zero too.
  _currentHP -= bullet.Damage() * (headshot ? 2 : 1);

  if (_currentHP <= 0) {
    // A move still in its delay would otherwise go on to teleport the dead boss.
    StopRoutine(_move);
    if (engine::Animator* a = animator.Get()) a->SetBool(kDeadBool, true);
    Die();
    return;
  }
  if (_move.IsRunning()) return;  // a hit during a move starts no second one
  if (_tpIndex >= static_cast<std::int32_t>(_bossTpPoints.size())) {
    engine::Log::Info("{} has no teleport point left and fights on where it stands", gameObject().Name());
    return;
  }
  _move = StartRoutine(MoveToNextPoint());
}

void Boss::HoldStill() {
  if (engine::Rigidbody* body = Body()) {
    body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    body->SetVelocity({0, 0, 0});
  }
}

engine::Routine Boss::MoveToNextPoint() {
  HoldStill();
  // ReceiveHit has compared _tpIndex with the size of the list before starting this routine, so
  // the index is in range here.
  _currentTPPoint = _bossTpPoints[static_cast<std::size_t>(_tpIndex)];
  ++_tpIndex;
  StartRoutine(StopAiming(kLowerGunDuration, false));
  co_await engine::Seconds{kTeleportDelay};

  HoldStill();
  if (BossTPPoint* point = _currentTPPoint.Get()) {
    point->SetPassed(true);
    transform().SetPositionAndRotation(point->transform().Position(), point->transform().Rotation());
  } else {
    engine::Log::Error("{}: its teleport point {} is gone; it stays where it stands", gameObject().Name(), _tpIndex - 1);
  }
  // Reached with or without a point, so a missing one does not leave the body frozen.
  if (engine::Rigidbody* body = Body()) body->SetConstraints(engine::RigidbodyConstraints::None);
  _move = {};
}

void Boss::ResetOnLevelStart() {
  Enemy::ResetOnLevelStart();
  StopAllRoutines();
  _move = {};
  _tpIndex = 0;
  _currentTPPoint = nullptr;
  _currentHP = _startHP;
  if (engine::Animator* a = animator.Get()) {
    a->SetLayerWeight(kHitLayer, 0);
    a->SetBool(kDeadBool, false);
  }
  _bulletDamageReceived.clear();
}
