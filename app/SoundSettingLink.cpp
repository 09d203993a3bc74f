#include "app/SoundSettingLink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/feel/SoundEffects.h"
#include "shell/screens/SettingsScreen.h"

void SoundSettingLink::Describe(engine::TypeBuilder<SoundSettingLink>& t) {
  t.Field("_settings", &SoundSettingLink::_settings).Field("_soundEffects", &SoundSettingLink::_soundEffects);
}

void SoundSettingLink::OnCreate() {
  TavrinDemo::BasicScreens::SettingsScreen* settings = _settings.Get();
  if (!settings || !_soundEffects) {
    engine::Log::Error("sound setting link '{}' needs both _settings and _soundEffects; the sound toggle stays unheard",
                       gameObject().Name());
    return;
  }
  settings->SoundChanged.Subscribe(this, &SoundSettingLink::SoundChanged);
}

void SoundSettingLink::OnDestroy() {
  if (TavrinDemo::BasicScreens::SettingsScreen* settings = _settings.Get())
    settings->SoundChanged.Unsubscribe(this, &SoundSettingLink::SoundChanged);
}

void SoundSettingLink::SoundChanged(bool on) {
  if (SoundEffects* sound = _soundEffects.Get()) sound->SetSoundOn(on);
}
