/*
 * Re-arms the switching volume for a new run by enabling its collider again.
 */
#include "game/camera/CameraSwitchingTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

void CameraSwitchingTrigger::ResetOnLevelStart() {
  if (auto* trigger = GetComponent<engine::Collider>()) trigger->SetEnabled(true);
}
