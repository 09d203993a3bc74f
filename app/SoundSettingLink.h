#pragma once
// Joins the settings screen's sound switch to the game's sound effects, which keep the one
// stored choice ("SoundOn"): the screen shows what the sound effects hold, and every flip of
// its toggle mutes or unmutes the game at once. A choice stored the older way, by the
// settings screen alone ("settingsSoundMuted"), is taken over once and removed.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"

class SoundEffects;
namespace TavrinDemo::BasicScreens {
class SettingsScreen;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}
namespace engine {
class PreferenceStore;
}

class SoundSettingLink : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  static void Describe(engine::TypeBuilder<SoundSettingLink>& t);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void SoundChanged(bool on);
  void SoundSwitched(bool on);
  engine::Task<> TakeOverOlderChoice();

  engine::Handle<TavrinDemo::BasicScreens::SettingsScreen> _settings;
  engine::Handle<SoundEffects> _soundEffects;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::PreferenceStore* _store = nullptr;
  engine::Task<> _takingOver;
};
