/*
 * Carries an enemy from its first frame through duel, hit and death to the next run. A bullet's
 * collision is filtered, handed to the virtual ReceiveHit, and then announced through Hitted,
 * whose first subscriber counts the score. Aiming, firing back and the switch to the dead layer
 * run as routines, so they overlap with hits and resets. The dead flag and StopAllRoutines keep a
 * late routine from acting on an enemy that has died or been reset. The start pose and start gun
 * set up on the first frame are what a reset goes back to.
 */
#include "game/enemies/Enemy.h"

#include <fmt/format.h>

#include "signals/GameSignals.h"
#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/duel/SlowMotionManager.h"
#include "game/level/LevelManager.h"
#include "game/movement/Jumpsuite.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/WeaponSwitcher.h"

void Enemy::Describe(engine::TypeBuilder<Enemy>& t) {
  t.Base<GunKeeper>()
      .Field("_startGun", &Enemy::_startGun)
      .Field("_config", &Enemy::_config)
      .Field("_headCollider", &Enemy::_headCollider)
      .Field("_headshotMessageSampler", &Enemy::_headshotMessageSampler);
}

// The level manager is optional: without one, AddScore falls back to kNoLevel.
void Enemy::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _levelManager = container.TryResolve<LevelManager>();
}

void Enemy::SetCollaborators(engine::di::SignalBus* bus, LevelManager* levelManager) {
  _bus = bus;
  _levelManager = levelManager;
}
void Enemy::SetStartGun(::Gun* gun) { _startGun = gun; }
void Enemy::SetHeadCollider(engine::Collider* head) { _headCollider = head; }
void Enemy::SetHeadshotMessageSampler(engine::GameObject* sampler) { _headshotMessageSampler = sampler; }

// At level index 2 a body hit gives 1 * 3 = 3 points and a headshot 2 * 3 = 6.
std::int32_t Enemy::ScoreFor(bool headshot, std::int32_t levelIndex) { return (headshot ? 2 : 1) * (levelIndex + 1); }

engine::Transform* Enemy::AimTarget() const {
  engine::GameObject* look = targetForLooking.Get();
  return look ? &look->transform() : nullptr;
}

// With no live manager the default of SlowMotionConfig applies, 0.5 scaled seconds, so aiming
// works in a scene without one.
float Enemy::PrepareDuration() {
  return SlowMotionManager::Instance ? SlowMotionManager::Instance->SlowMotionConfig().shootingPrepareDuration
                                     : SlowMotionConfig{}.shootingPrepareDuration;
}

engine::Rigidbody* Enemy::Body() const { return GetComponent<engine::Rigidbody>(); }

// --- Life steps ----------------------------------------------------------------------

void Enemy::OnCreate() {
  GunKeeper::OnCreate();
  // Always the first subscriber, so the score is counted before the zone or the bar react.
  Hitted.Subscribe(this, &Enemy::AddScore);
}

// ResetOnLevelStart returns to the pose taken here, so the enemy must already stand at its place
// in the level by this frame.
void Enemy::OnFirstFrame() {
  GunKeeper::OnFirstFrame();
  _startPos = transform().Position();
  _startRot = transform().Rotation();
  EquipStartGun();
  if (Jumpsuite* suit = _jumpsuite.Get()) {
    // An enemy in a jumpsuit hangs in the air until it dies.
    if (engine::Rigidbody* body = Body()) body->SetUseGravity(false);
    suit->Unpack();
  }
}

void Enemy::EquipStartGun() {
  ::Gun* gun = _startGun.Get();
  ::WeaponSwitcher* switcher = WeaponSwitcher();
  // Without a gun or a switcher the enemy stays in play; FireBack checks for a gun before it
  // shoots.
  if (!gun || !switcher) {
    engine::Log::Error("{}: {}", gameObject().Name(), gun ? "no weapon switcher to hold the start gun" : "no start gun");
    return;
  }
  switcher->SwitchGun(*gun);
}

// --- Duel ----------------------------------------------------------------------------

void Enemy::AimAtPlayer(Player& player) { StartRoutine(AimAtTarget(player.transform(), PrepareDuration())); }

// Death is checked twice: here, so a dead enemy starts no routine, and again in FireBack after the
// wait.
void Enemy::KillPlayer() {
  if (!dead) StartRoutine(FireBack());
}

engine::Routine Enemy::FireBack() {
  co_await engine::Seconds{_config ? _config->ResponceShootTime : EnemyConfig{}.ResponceShootTime};
  // It has aimed since the duel started; the gun is locked on its look point under the runner.
  // Killed meanwhile (a late bullet of the missed shot), it never fires.
  if (!dead && GunKeeper::Gun()) Shoot();
}

void Enemy::Appear() { gameObject().SetActive(true); }
void Enemy::Disappear() { gameObject().SetActive(false); }

// --- Hits ----------------------------------------------------------------------------

void Enemy::OnCollisionEnter(const engine::Collision& collision) {
  Bullet* bullet = collision.gameObject ? collision.gameObject->GetComponent<Bullet>() : nullptr;
  if (!bullet) return;
  // This test comes before the dead check, so an enemy's own bullet is logged even after its
  // death, and it never scores or wounds.
  if (bullet->Releaser() == this) {
    engine::Log::Info("{}{}", gameObject().Name(), kSelfShotPrevented);
    return;
  }
  if (dead) return;
  // Only the first contact point decides.
  engine::Collider* head = _headCollider.Get();
  // A hit without contact points, or an enemy without a head collider, counts as a body hit.
  const bool headshot = head && !collision.contacts.empty() && collision.contacts.front().thisCollider == head;
  // The damage lands before Hitted is raised, so subscribers see the enemy as the hit left it. For
  // a plain enemy, EnemyDiedSignal therefore goes out before AddScoreSignal.
  ReceiveHit(*bullet, headshot);
  Hitted.Invoke(headshot);
  if (headshot) ShowHeadshotMessage();
}

// A plain enemy dies of its first hit, head or body; Boss overrides this to take several.
void Enemy::ReceiveHit(Bullet&, bool) { Die(); }

void Enemy::AddScore(bool headshot) {
  _score = ScoreFor(headshot, _levelManager ? _levelManager->CurrentLevelIndex() : LevelManager::kNoLevel);
  if (_bus) _bus->Broadcast(AddScoreSignal(_score));
  engine::Log::Info(std::string_view(fmt::format(fmt::runtime(kAddScoreLine), _score)));
}

void Enemy::ShowHeadshotMessage() {
  engine::GameObject* sampler = _headshotMessageSampler.Get();
  engine::Collider* head = _headCollider.Get();
  if (!sampler || !head) return;
  // Above the head by the height of its bounds, in the template's own rotation.
  glm::vec3 at = head->transform().Position();
  // A head at height 1.6 with bounds 0.3 high puts the message at 1.9.
  at.y += head->GetBounds().Size().y;
  engine::GameObject& message = world().Instantiate(*sampler, at, sampler->transform().Rotation());
  world().Destroy(message, kHeadshotMessageLife);
}

// Undoes the hanging set up on the first frame: the suit is packed and gravity returns, so the
// body can fall. The colliders keep their layer until the delayed routine moves them.
void Enemy::Die() {
  if (Jumpsuite* suit = _jumpsuite.Get()) {
    suit->Pack();
    if (engine::Rigidbody* body = Body()) body->SetUseGravity(true);
  }
  if (_bus) _bus->Broadcast<EnemyDiedSignal>();
  GunKeeper::Die();
  StartRoutine(StopAiming(PrepareDuration(), true));
  StartRoutine(DisableCollisionsAfter(kDisableCollisionsDelay));
}

engine::Routine Enemy::DisableCollisionsAfter(float delay) {
  // Real time: a headshot's slowdown does not lengthen it.
  co_await engine::RealSeconds{delay};
  SetCollidersLayer(_enemyDeadLayer);
}

void Enemy::EnableCollisions() { SetCollidersLayer(_enemyLayer); }

// Former layers are not remembered: every collider's object, children included, ends up on the one
// layer given.
void Enemy::SetCollidersLayer(std::int32_t layer) {
  for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>()) c->gameObject().SetLayer(layer);
}

// --- Reset ---------------------------------------------------------------------------

void Enemy::ResetOnLevelStart() {
  // Must come first: a DisableCollisionsAfter still waiting would otherwise put the revived enemy
  // on the dead layer, and a pending FireBack could shoot in the new run.
  StopAllRoutines();
  if (!dead) StartRoutine(StopAiming(0, false));
  engine::Rigidbody* body = Body();
  if (body) {
    // The body is frozen and its velocity cleared around the move, so no motion from the last run
    // carries over to the start pose.
    body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    body->SetVelocity({0, 0, 0});
  }
  transform().SetPositionAndRotation(_startPos, _startRot);
  if (body) body->SetConstraints(engine::RigidbodyConstraints::None);
  dead = false;
  EquipStartGun();
  if (Jumpsuite* suit = _jumpsuite.Get()) {
    if (body) body->SetUseGravity(false);
    suit->Unpack();
  }
  EnableCollisions();
}
