#include "game/duel/ShootingZone.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/enemies/Enemy.h"
#include "game/movement/Player.h"

void ShootingZone::Describe(engine::TypeBuilder<ShootingZone>& t) {
  t.Field("_targetEnemy", &ShootingZone::_targetEnemy).Field("_rigged", &ShootingZone::_rigged);
}

void ShootingZone::SetTargetEnemy(Enemy* enemy) { _targetEnemy = enemy; }

void ShootingZone::Init(Player& player) {
  _player = &player;
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(false);
}

void ShootingZone::ResetOnLevelStart() {
  _player = nullptr;
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(true);
}
