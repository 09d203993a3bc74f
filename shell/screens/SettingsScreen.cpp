/*
 * Reads the stored language, sound and vibration choices asynchronously, then hands them on: the
 * language to the localisation manager, the other two to the change events. A flipped toggle
 * updates its field, refreshes both toggles, stores the value and reports it. Inject must come
 * before OnCreate, which uses the bus and starts the load. _soundKeptByGame takes the sound choice
 * out of both loading and storing.
 */
#include "shell/screens/SettingsScreen.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/NotificationService.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "framework/saves/ISaveManager.h"
#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;
using Tavrin::Services::Localization::LanguageId;
using Tavrin::Services::Localization::LocalizationManagerSO;

void SettingsScreen::Inject(engine::di::Container& container) {
  _messageDispatcher = ResolveBus(container);
  _saveManager = &container.Resolve<Tavrin::Services::Saves::ISaveManager>();
  _localization = container.TryResolve<Tavrin::Services::Localization::ILocalizationManager>();
  _notifications = container.TryResolve<engine::NotificationService>();
}

void SettingsScreen::OpenAndAskPermissions() {
  if (_notifications) _notifications->RequestPermission();
  Open();
}

void SettingsScreen::OnCreate() {
  CanvasScreen::OnCreate();
  _messageDispatcher->Subscribe<SettingsSignal>(this, &SettingsScreen::OpenAndAskPermissions);
  AddClick(languageButton, this, &SettingsScreen::NextLanguage, "languageButton");
  if (engine::Toggle* t = soundToggle.Get()) t->onValueChanged.AddListener(this, &SettingsScreen::SetSoundOn);
  if (engine::Toggle* t = vibrationToggle.Get()) t->onValueChanged.AddListener(this, &SettingsScreen::SetVibrationOn);
  (void)LoadSettings();
}

// Only a LocalizationManagerSO can list its languages. With another manager, or none, the list is
// empty, so NextLanguage does nothing and a stored language is not applied.
std::vector<LanguageId> SettingsScreen::Languages() const {
  std::vector<LanguageId> out;
  if (const auto* table = dynamic_cast<const LocalizationManagerSO*>(_localization))
    for (const auto& set : table->langSets) out.push_back(set.Language);
  return out;
}

engine::Task<> SettingsScreen::LoadSettings() {
  const engine::Handle<SettingsScreen> self = this;
  // Taken once, so that a change of the flag during the reads cannot split the decision between
  // reading, applying and reporting.
  const bool soundKept = _soundKeptByGame;
  // A local copy, because the later reads run after a wait that the screen may not have survived.
  Tavrin::Services::Saves::ISaveManager* saves = _saveManager;
  std::string language;
  bool muted = false, vibrationOff = false;
  try {
    language = co_await saves->GetAsync<std::string>(LanguageKey);
    if (!soundKept) muted = co_await saves->GetAsync<bool>(SoundMutedKey);
    vibrationOff = co_await saves->GetAsync<bool>(VibrationOffKey);
  } catch (const std::exception& e) {
    // A failed read skips the ones after it; their locals keep the defaults, which mean sound and
    // vibration on.
    engine::Log::Exception(e);
  }
  SettingsScreen* screen = self.Get();
  if (!screen) co_return;
  if (!language.empty()) {
    const auto id = Tavrin::Services::Localization::LanguageFromName(language);
    const auto languages = screen->Languages();
    if (id && std::find(languages.begin(), languages.end(), *id) != languages.end()) {
      if (screen->_localization) screen->_localization->SetLanguage(*id);
    } else {
      engine::Log::Warning("stored language '{}' is not in the localisation table; keeping the default", language);
    }
  }
  if (!soundKept) screen->_soundOn = !muted;
  screen->_vibrationOn = !vibrationOff;
  // Set before the events, so their listeners already see IsLoaded() as true.
  screen->_loaded = true;
  screen->ShowChoices();
  if (!soundKept) screen->SoundChanged.Invoke(screen->_soundOn);
  screen->VibrationChanged.Invoke(screen->_vibrationOn);
}

// Sets the toggles without notifying; otherwise SetSoundOn and SetVibrationOn would be called back
// from their own refresh, and loading would store what it had just read.
void SettingsScreen::ShowChoices() {
  if (engine::Toggle* t = soundToggle.Get()) t->SetIsOnWithoutNotify(_soundOn);
  if (engine::Toggle* t = vibrationToggle.Get()) t->SetIsOnWithoutNotify(_vibrationOn);
}

void SettingsScreen::NextLanguage() {
  const auto languages = Languages();
  if (languages.empty() || !_localization) return;
  // Cannot be null here: a non-empty list means the same cast succeeded in Languages().
  const auto* table = dynamic_cast<const LocalizationManagerSO*>(_localization);
  auto it = std::find(languages.begin(), languages.end(), table->Language());
  // Wraps around: with three languages, index 2 gives (2 + 1) % 3 = 0. A current language that is
  // not in the list also leads to the first.
  const std::size_t next = it == languages.end() ? 0 : (static_cast<std::size_t>(it - languages.begin()) + 1) % languages.size();
  SetLanguage(languages[next]);
}

void SettingsScreen::SetLanguage(LanguageId language) {
  if (!_localization) return;
  _localization->SetLanguage(language);
  (void)_saveManager->SetAsync<std::string>(LanguageKey, Tavrin::Services::Localization::LanguageName(language));
}

void SettingsScreen::SetSoundOn(bool on) {
  _soundOn = on;
  ShowChoices();
  // Stored inverted, to match the key: sound on writes false.
  if (!_soundKeptByGame) (void)_saveManager->SetAsync<bool>(SoundMutedKey, !on);
  SoundChanged.Invoke(on);
}

void SettingsScreen::ShowSoundOn(bool on) {
  _soundOn = on;
  ShowChoices();
}

void SettingsScreen::SetVibrationOn(bool on) {
  _vibrationOn = on;
  ShowChoices();
  (void)_saveManager->SetAsync<bool>(VibrationOffKey, !on);
  VibrationChanged.Invoke(on);
}

}  // namespace TavrinDemo::BasicScreens
