#include "game/enemies/EnemyAppearingZone.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

void EnemyAppearingZone::Init() {
  _triggered = true;
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(false);
}

void EnemyAppearingZone::ResetOnLevelStart() {
  _triggered = false;
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(true);
}
