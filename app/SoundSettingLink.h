#pragma once
// Hands the settings screen's sound switch to the game's sound effects: the stored choice
// when the settings are read, and every flip of the toggle, mute or unmute the game at once.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

class SoundEffects;
namespace TavrinDemo::BasicScreens {
class SettingsScreen;
}

class SoundSettingLink : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SoundSettingLink>& t);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void SoundChanged(bool on);

  engine::Handle<TavrinDemo::BasicScreens::SettingsScreen> _settings;
  engine::Handle<SoundEffects> _soundEffects;
};
