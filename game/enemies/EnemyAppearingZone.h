#pragma once
// A trigger volume that reveals its enemy as the runner passes. The enemy stays hidden until
// then (when the zone hides it at the start of each run); a boss announces its fight.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class Enemy;

class EnemyAppearingZone : public engine::Component {
 public:
  Enemy* TargetEnemy() const { return _targetEnemy.Get(); }
  bool DisableOnStart() const { return _disableOnStart; }

  // The runner reached the zone: it switches its trigger off, so it acts once per level run.
  void Init();
  void ResetOnLevelStart();

  void SetTarget(Enemy* enemy, bool disableOnStart = true);

  static void Describe(engine::TypeBuilder<EnemyAppearingZone>& t) {
    t.Field("_targetEnemy", &EnemyAppearingZone::_targetEnemy).Field("_disableOnStart", &EnemyAppearingZone::_disableOnStart);
  }

 protected:
  void OnFirstFrame() override;

 private:
  void SetTrigger(bool on);
  void HideTarget();

  engine::Handle<Enemy> _targetEnemy;
  bool _disableOnStart = true;
};
