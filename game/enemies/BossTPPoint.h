#pragma once
// A point the boss teleports to after a hit it survives; an empty marker object in the level.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class BossTPPoint : public engine::Component {
 public:
  // Set by the boss when it arrives here.
  bool Passed() const { return _passed; }
  void SetPassed(bool passed) { _passed = passed; }
  void ResetOnLevelStart() { _passed = false; }

  static void Describe(engine::TypeBuilder<BossTPPoint>&) {}

 private:
  bool _passed = false;
};
