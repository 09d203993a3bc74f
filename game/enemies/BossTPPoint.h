#pragma once
// A teleport point of the boss: an empty marker in the level. The boss marks it passed when
// it arrives there; a level restart clears the mark.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

class BossTPPoint : public engine::Component {
 public:
  bool Passed() const { return _passed; }
  void SetPassed(bool passed) { _passed = passed; }
  void ResetOnLevelStart() { _passed = false; }

  static void Describe(engine::TypeBuilder<BossTPPoint>&) {}

 private:
  bool _passed = false;
};
