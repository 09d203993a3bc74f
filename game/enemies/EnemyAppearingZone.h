#pragma once
// A trigger volume that lets its enemy appear as the runner passes. This holds what the runner
// calls; the appearing itself comes with the rest of the enemies.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class EnemyAppearingZone : public engine::Component {
 public:
  // The zone switches its trigger off, so it acts once per level run.
  void Init();
  void ResetOnLevelStart();
  bool Triggered() const { return _triggered; }

  static void Describe(engine::TypeBuilder<EnemyAppearingZone>&) {}

 private:
  bool _triggered = false;
};
