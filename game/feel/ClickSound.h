#pragma once
// Makes the button on its object click. For buttons copied from templates while the game
// runs (the inventory's gun cells, the testers' level cells), which the sound effects' look
// over the scene at its first frame does not find; they call the scene's sound effects.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class SoundEffects;

class ClickSound : public engine::Component {
 public:
  void Click();

  static void Describe(engine::TypeBuilder<ClickSound>&) {}

 protected:
  void OnCreate() override;

 private:
  engine::Handle<SoundEffects> _sound;
};
