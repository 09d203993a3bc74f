/*
 * Runs the duel between the runner and one target enemy, from Init to a win or a loss. Init
 * subscribes to the gun and the enemy. Each bullet the gun reports is then tracked by its last
 * distance to the enemy, and a miss is judged either in the physics step or on a collision. When a
 * miss leaves no tracked bullet the enemy kills the player, while a reported hit on the enemy goes
 * through WonDuel. A won duel ends by nulling _player, which the handlers check first;
 * ResetOnLevelStart makes the zone ready for another run.
 */
#include "game/duel/ShootingZone.h"

#include <glm/glm.hpp>

#include "signals/GameSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/duel/SlowMotionManager.h"
#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/Gun.h"
#include "game/weapons/GunSwinger.h"

void ShootingZone::Describe(engine::TypeBuilder<ShootingZone>& t) {
  t.Field("_targetEnemy", &ShootingZone::_targetEnemy).Field("Rigged", &ShootingZone::Rigged);
}

void ShootingZone::SetTargetEnemy(Enemy* enemy) { _targetEnemy = enemy; }

namespace {
// The fallback is a function static, so the returned reference stays valid when there is no
// manager.
const SlowMotionConfig& SlowMotionSettings() {
  static const SlowMotionConfig kDefaults{};
  return SlowMotionManager::Instance ? SlowMotionManager::Instance->SlowMotionConfig() : kDefaults;
}
}  // namespace

// The collider's enabled flag is the whole armed state; a zone without a collider counts as not
// armed.
bool ShootingZone::Armed() const {
  const auto* trigger = GetComponent<engine::Collider>();
  return trigger && trigger->Enabled();
}

void ShootingZone::SetTrigger(bool on) {
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(on);
}

engine::di::SignalBus* ShootingZone::LevelBus() const {
  Level* level = GetComponentInParent<Level>();
  return level ? level->Bus() : nullptr;
}

// Without a target the distance is 0, which can never exceed the stored one, so no bullet is
// judged missed by distance then.
float ShootingZone::DistanceToEnemy(const Bullet& bullet) const {
  const Enemy* enemy = _targetEnemy.Get();
  return enemy ? glm::distance(bullet.transform().Position(), enemy->transform().Position()) : 0.0f;
}

// The address alone is not enough: a new bullet may reuse the memory of a destroyed one, so the
// entry's handle must also still be live.
std::vector<std::pair<engine::Handle<Bullet>, float>>::iterator ShootingZone::Find(const Bullet& bullet) {
  return std::find_if(_distanceDictionary.begin(), _distanceDictionary.end(),
                      [&](const auto& entry) { return entry.first.Raw() == &bullet && entry.first.Get(); });
}

// --- The duel ------------------------------------------------------------------------

bool ShootingZone::Init(Player& player) {
  if (Enemy* enemy = _targetEnemy.Get(); enemy && enemy->Dead()) {
    // Nobody to duel: the runner runs on, and the dead never fire back.
    SetTrigger(false);
    return false;
  }
  _player = &player;
  UnsubscribeFromGun();
  if (Gun* gun = player.Gun()) {
    gun->Shooted.Subscribe(this, &ShootingZone::AddBulletInHitMissHandling);
    _subscribedGun = gun;
  }
  SetTrigger(false);  // one duel per level run
  ClearDictionary();
  Enemy* enemy = _targetEnemy.Get();
  if (!enemy) {
    engine::Log::Error("{}: a shooting zone needs a target enemy", gameObject().Name());
    // Only a dead target gives false; with no target at all the player and gun subscription set
    // above stay in place.
    return true;
  }
  enemy->AimAtPlayer(player);
  // A lost duel stays subscribed; once is enough when the restarted run enters again.
  enemy->Hitted.Unsubscribe(this, &ShootingZone::HandlePlayerHit);
  enemy->Hitted.Subscribe(this, &ShootingZone::HandlePlayerHit);
  if (SlowMotionManager* slowMotion = SlowMotionManager::Instance)
    slowMotion->StopMotion(slowMotion->SlowMotionConfig().shootingPrepareDuration);
  if (engine::di::SignalBus* bus = LevelBus()) {
    bus->Broadcast(ShootingStartedSignal(enemy));
    if (auto* boss = dynamic_cast<Boss*>(enemy)) bus->Broadcast(BossFightStartedSignal(boss));
  }
  return true;
}

void ShootingZone::UnsubscribeFromGun() {
  if (Gun* gun = _subscribedGun.Get()) gun->Shooted.Unsubscribe(this, &ShootingZone::AddBulletInHitMissHandling);
  _subscribedGun = nullptr;
}

void ShootingZone::AddBulletInHitMissHandling(Bullet& bullet) {
  // A bullet already tracked keeps its stored distance.
  if (Find(bullet) == _distanceDictionary.end()) _distanceDictionary.emplace_back(&bullet, DistanceToEnemy(bullet));
  bullet.Collided.Subscribe(this, &ShootingZone::BulletCollisionHandler);
}

// A bullet is missed once it is both moving away and beyond the threshold. With a threshold of 5
// and a stored distance of 6, steps of 4 and 4.5 are just stored, the second being farther but
// still within 5; a step of 5.5 is then a miss.
void ShootingZone::OnPhysicsStep() {
  if (_distanceDictionary.empty()) return;
  // A miss removes the visited entry: walk a snapshot.
  std::vector<engine::Handle<Bullet>> snapshot;
  snapshot.reserve(_distanceDictionary.size());
  for (auto& entry : _distanceDictionary) snapshot.push_back(entry.first);
  for (auto& handle : snapshot) {
    Bullet* bullet = handle.Get();
    if (!bullet) continue;  // destroyed unjudged: the entry stays until the map is cleared
    auto it = Find(*bullet);
    if (it == _distanceDictionary.end()) continue;
    const float d = DistanceToEnemy(*bullet);
    if (d > it->second && d > _bulletMissThreshold)
      BulletMissed(*bullet);
    else
      it->second = d;
  }
}

// Scenery and any enemy other than the target count as a miss.
void ShootingZone::BulletCollisionHandler(Bullet& bullet, const engine::Collision& collision) {
  Enemy* struck = collision.gameObject ? collision.gameObject->GetComponentInParent<Enemy>() : nullptr;
  // A strike on the target is the enemy's to report.
  if (!struck || struck != _targetEnemy.Get()) BulletMissed(bullet);
}

// The entry goes before the emptiness check, so only the last miss of a shot loses the duel: of
// three tracked bullets, the first two misses return early and the third reaches KillPlayer.
void ShootingZone::BulletMissed(Bullet& bullet) {
  bullet.Collided.Unsubscribe(this, &ShootingZone::BulletCollisionHandler);
  if (auto it = Find(bullet); it != _distanceDictionary.end()) _distanceDictionary.erase(it);
  if (!_distanceDictionary.empty()) return;  // other bullets of the shot are still in flight
  if (!_player) return;                      // the duel has ended
  UnsubscribeFromGun();
  if (Enemy* enemy = _targetEnemy.Get()) enemy->KillPlayer();
}

void ShootingZone::HandlePlayerHit(bool headshot) {
  if (!_player) return;
  UnsubscribeFromGun();
  // The routine runs at once up to its first wait, so the runner is already moving when the level
  // hears of the win; without a headshot _player is null by then too.
  StartRoutine(WonDuel(headshot));
  if (Level* level = GetComponentInParent<Level>())
    if (Enemy* enemy = _targetEnemy.Get()) level->DuelWon(*enemy);
}

engine::Routine ShootingZone::WonDuel(bool headshot) {
  // Must come before the headshot wait: _player is still set during it, and a stray bullet of the
  // same shot could otherwise turn the win into a loss.
  ClearDictionary();
  if (Enemy* enemy = _targetEnemy.Get()) enemy->Hitted.Unsubscribe(this, &ShootingZone::HandlePlayerHit);
  if (Player* player = _player.Get()) player->ContinueMovement();
  const SlowMotionConfig& settings = SlowMotionSettings();
  SlowMotionManager* slowMotion = SlowMotionManager::Instance;
  if (slowMotion) slowMotion->StartMotion(settings.shootingPrepareDuration);
  if (headshot) {
    // The manager outlives this zone and its level: a load within the slowdown still ends it.
    if (slowMotion) slowMotion->SlowDownForHeadshot();
    co_await engine::RealSeconds{settings.headshotTimeStop};
  }
  _player = nullptr;
}

// Stops judging the bullets but leaves them flying; entries of destroyed bullets are simply
// dropped.
void ShootingZone::ClearDictionary() {
  for (auto& entry : _distanceDictionary)
    if (Bullet* bullet = entry.first.Get()) bullet->Collided.Unsubscribe(this, &ShootingZone::BulletCollisionHandler);
  _distanceDictionary.clear();
}

// --- Debug win and reset -------------------------------------------------------------

void ShootingZone::OnFrame() {
  if (world().input().GetKeyDown(engine::Key::Space)) DebugWinScene();
}

void ShootingZone::DebugWinScene() {
  // Held here: a won duel without a headshot lets the player go within the routine's start.
  Player* player = _player.Get();
  if (!player) return;
  ClearDictionary();
  StartRoutine(WonDuel(false));
  if (GunSwinger* swinger = player->GunSwinger()) swinger->StopSwinging();
  // The enemy stands on, but a level won by defeating every enemy must stay winnable.
  Level* level = GetComponentInParent<Level>();
  if (Enemy* enemy = _targetEnemy.Get(); enemy && level) level->DuelWonWithoutKill(*enemy);
}

// Unlike ClearDictionary, this also destroys the tracked bullets, so none from the old run flies
// on into the new one. Turning the trigger back on undoes what Init did.
void ShootingZone::ResetOnLevelStart() {
  for (auto& entry : _distanceDictionary)
    if (Bullet* bullet = entry.first.Get()) {
      bullet->Collided.Unsubscribe(this, &ShootingZone::BulletCollisionHandler);
      world().Destroy(bullet->gameObject());
    }
  _distanceDictionary.clear();
  SetTrigger(true);
  Rigged = false;
}
