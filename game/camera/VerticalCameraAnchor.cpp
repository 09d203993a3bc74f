/*
 * Keeps its object at the runner's z and at a height that depends on whether a duel is on, leaving
 * x as it is. The duel signal on the level's bus supplies the enemy, that enemy's death or a level
 * reset drops it, and each physics step uses whichever is current. Nothing moves until Init has
 * supplied a runner.
 */
#include "game/camera/VerticalCameraAnchor.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/movement/Player.h"
#include "signals/GameSignals.h"

void VerticalCameraAnchor::Init(Player& player) { _player = &player; }

void VerticalCameraAnchor::ResetOnLevelStart() { _enemyTransform = nullptr; }

void VerticalCameraAnchor::OnFirstFrame() {
  const Level* level = GetComponentInParent<Level>();
  engine::di::SignalBus* bus = level ? level->Bus() : nullptr;
  if (!bus || !bus->IsDeclared<ShootingStartedSignal>()) {
    engine::Log::Warning("{}: no level bus with duel starts above it; the anchor stays at the runner's height",
                         gameObject().Name());
    return;
  }
  bus->Subscribe<ShootingStartedSignal>(this, &VerticalCameraAnchor::ShootingStartedHandle);
}

void VerticalCameraAnchor::ShootingStartedHandle(const ShootingStartedSignal& signal) {
  Enemy* enemy = signal.Enemy();
  if (!enemy) return;
  enemy->Died.Subscribe(this, &VerticalCameraAnchor::OnEnemyDied);
  _enemyTransform = &enemy->gameObject();
}

void VerticalCameraAnchor::OnEnemyDied(GunKeeper& enemy) {
  enemy.Died.Unsubscribe(this, &VerticalCameraAnchor::OnEnemyDied);
  _enemyTransform = nullptr;
}

void VerticalCameraAnchor::OnPhysicsStep() {
  const Player* player = _player.Get();
  if (!player) return;
  const glm::vec3 p = player->transform().Position();
  const glm::vec3 a = transform().Position();
  float y = p.y;
  // Midway between the two heights, but not below the runner: with the runner at 2, an enemy at 8
  // gives 5, while an enemy at 0 would give 1, so 2 is kept.
  if (const engine::GameObject* enemy = _enemyTransform.Get()) y = std::max(p.y, (p.y + enemy->transform().Position().y) * 0.5f);
  transform().SetPosition({a.x, y, p.z});
}
