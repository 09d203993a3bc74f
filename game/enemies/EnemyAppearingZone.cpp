/*
 * Hides a target enemy at the first frame and on each reset, if _disableOnStart is set, and
 * reveals it when Init is called. The trigger collider holds the armed state: Init switches it off
 * and ResetOnLevelStart switches it on again. A target that is a Boss also has its fight announced
 * on the level's bus.
 */
#include "game/enemies/EnemyAppearingZone.h"

#include "signals/GameSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/enemies/Boss.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"

void EnemyAppearingZone::SetTarget(Enemy* enemy, bool disableOnStart) {
  _targetEnemy = enemy;
  _disableOnStart = disableOnStart;
}

void EnemyAppearingZone::SetTrigger(bool on) {
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(on);
}

void EnemyAppearingZone::HideTarget() {
  if (Enemy* enemy = _targetEnemy.Get(); enemy && _disableOnStart) enemy->Disappear();
}

void EnemyAppearingZone::OnFirstFrame() { HideTarget(); }

void EnemyAppearingZone::Init() {
  SetTrigger(false);
  Enemy* enemy = _targetEnemy.Get();
  if (!enemy) {
    engine::Log::Error("{}: an enemy appearing zone needs a target enemy", gameObject().Name());
    return;
  }
  enemy->Appear();
  if (auto* boss = dynamic_cast<Boss*>(enemy)) {
    // The bus comes from the enclosing Level; without a level or a bus the boss still appears, but
    // no fight is announced.
    Level* level = GetComponentInParent<Level>();
    if (engine::di::SignalBus* bus = level ? level->Bus() : nullptr) bus->Broadcast(BossFightStartedSignal(boss));
  }
}

void EnemyAppearingZone::ResetOnLevelStart() {
  SetTrigger(true);
  HideTarget();
}
