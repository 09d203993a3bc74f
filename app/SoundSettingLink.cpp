/*
 * Keeps a settings screen's toggle and the sound effects in step through two signals: a flip on
 * the screen sets the sound effects, and a switch they report is shown on the screen. OnCreate
 * wires both directions, then starts a coroutine that carries over a choice saved under the older
 * key.
 */
#include "app/SoundSettingLink.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/saves/ISaveManager.h"
#include "game/feel/SoundEffects.h"
#include "shell/screens/SettingsScreen.h"

using TavrinDemo::BasicScreens::SettingsScreen;

void SoundSettingLink::Describe(engine::TypeBuilder<SoundSettingLink>& t) {
  t.Field("_settings", &SoundSettingLink::_settings).Field("_soundEffects", &SoundSettingLink::_soundEffects);
}

void SoundSettingLink::Inject(engine::di::Container& c) {
  // Both services are optional: if either is null the takeover ends at once, while the toggle
  // itself still works.
  _saveManager = c.TryResolve<Tavrin::Services::Saves::ISaveManager>();
  _store = c.TryResolve<engine::PreferenceStore>();
}

void SoundSettingLink::OnCreate() {
  SettingsScreen* settings = _settings.Get();
  SoundEffects* sound = _soundEffects.Get();
  if (!settings || !sound) {
    engine::Log::Error("sound setting link '{}' needs both _settings and _soundEffects; the sound toggle stays unheard",
                       gameObject().Name());
    return;
  }
  settings->SetSoundKeptByGame(true);
  settings->SoundChanged.Subscribe(this, &SoundSettingLink::SoundChanged);
  sound->SoundSwitched.Subscribe(this, &SoundSettingLink::SoundSwitched);
  settings->ShowSoundOn(sound->SoundOn());
  // Kept in a member because the coroutine may still be waiting for the save manager when OnCreate
  // returns.
  _takingOver = TakeOverOlderChoice();
}

void SoundSettingLink::OnDestroy() {
  if (SettingsScreen* settings = _settings.Get()) settings->SoundChanged.Unsubscribe(this, &SoundSettingLink::SoundChanged);
  if (SoundEffects* sound = _soundEffects.Get()) sound->SoundSwitched.Unsubscribe(this, &SoundSettingLink::SoundSwitched);
}

void SoundSettingLink::SoundChanged(bool on) {
  if (SoundEffects* sound = _soundEffects.Get()) sound->SetSoundOn(on);
}

void SoundSettingLink::SoundSwitched(bool on) {
  if (SettingsScreen* settings = _settings.Get()) settings->ShowSoundOn(on);
}

// A player who muted the game before the sound effects kept the switch stays muted.
engine::Task<> SoundSettingLink::TakeOverOlderChoice() {
  // Needs the old key present and the new one absent, so a choice already stored the new way is
  // not overwritten.
  if (!_saveManager || !_store || _store->HasKey(SoundEffects::kSoundOnKey) || !_store->HasKey(SettingsScreen::SoundMutedKey))
    co_return;
  // The component may be destroyed during the wait, so it is reached through a handle afterwards,
  // and the store through a local copy.
  const engine::Handle<SoundSettingLink> self = this;
  engine::PreferenceStore* store = _store;
  bool muted = false;
  try {
    muted = co_await _saveManager->GetAsync<bool>(SettingsScreen::SoundMutedKey);
  } catch (const std::exception& e) {
    engine::Log::Error("The older sound choice could not be read; the sound stays on: {}", e.what());
    co_return;
  }
  SoundSettingLink* link = self.Get();
  SoundEffects* sound = link ? link->_soundEffects.Get() : nullptr;
  if (!sound) co_return;
  sound->SetSoundOn(!muted);
  // The old key goes only once the new one exists; otherwise it stays for a later start to take
  // over.
  if (store->HasKey(SoundEffects::kSoundOnKey)) store->DeleteKey(SettingsScreen::SoundMutedKey);
}
