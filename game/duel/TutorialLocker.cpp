/*
 * Sets the Rigged flag on the two wired zones at the first frame; a zone that is not set is logged
 * and the other is still marked.
 */
#include "game/duel/TutorialLocker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/duel/ShootingZone.h"

void TutorialLocker::SetZones(ShootingZone* first, ShootingZone* second) {
  _firstRiggedZone = first;
  _secondRiggedZone = second;
}

void TutorialLocker::OnFirstFrame() {
  _riggedZones = {_firstRiggedZone, _secondRiggedZone};
  for (auto& zone : _riggedZones) {
    if (ShootingZone* z = zone.Get())
      z->Rigged = true;
    else
      engine::Log::Error("{}: a rigged zone of the tutorial is not set", gameObject().Name());
  }
}
