#pragma once
// Marks the tutorial level's two rigged shooting zones, in which the sway stops by itself with
// the laser on the enemy. It marks them once, before its first frame: a restarted tutorial
// plays unrigged, a freshly loaded copy rigged again.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class ShootingZone;

class TutorialLocker : public engine::Component {
 public:
  // The two zones, first then second, once the locker has had its first frame.
  const std::vector<engine::Handle<ShootingZone>>& RiggedZones() const { return _riggedZones; }

  void SetZones(ShootingZone* first, ShootingZone* second);

  static void Describe(engine::TypeBuilder<TutorialLocker>& t) {
    t.Field("_firstRiggedZone", &TutorialLocker::_firstRiggedZone).Field("_secondRiggedZone", &TutorialLocker::_secondRiggedZone);
  }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Handle<ShootingZone> _firstRiggedZone;
  engine::Handle<ShootingZone> _secondRiggedZone;
  std::vector<engine::Handle<ShootingZone>> _riggedZones;
};
