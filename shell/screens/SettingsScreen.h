#pragma once
// The settings: the language (one of the localisation table's languages, applied at once to
// every localised text), sound on or off, and vibration (kept for the phone build). Every
// choice is stored through the save service and read back, and applied, when the screen is
// created. The close button is bound to Close in the layout.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/localization/LanguageId.h"
#include "framework/ui/CanvasScreen.h"

namespace engine {
class NotificationService;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}
namespace Tavrin::Services::Localization {
class ILocalizationManager;
}

namespace TavrinDemo::BasicScreens {

class SettingsScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  // Stored as the language's name ("German"); missing means the table's first language.
  static constexpr const char* LanguageKey = "settingsLanguage";
  // Stored inverted, so that a fresh install (nothing stored) has sound and vibration on.
  static constexpr const char* SoundMutedKey = "settingsSoundMuted";
  static constexpr const char* VibrationOffKey = "settingsVibrationOff";

  // Cycles through the table's languages.
  engine::Handle<engine::Button> languageButton;
  engine::Handle<engine::Toggle> soundToggle;
  engine::Handle<engine::Toggle> vibrationToggle;

  void Inject(engine::di::Container& container) override;

  // Opens the screen; where the platform asks for permission to show notifications (a
  // browser), that is asked here, from the player's tap on the settings button.
  void OpenAndAskPermissions();
  void NextLanguage();
  void SetLanguage(Tavrin::Services::Localization::LanguageId language);
  void SetSoundOn(bool on);
  void SetVibrationOn(bool on);
  // When the game keeps the sound switch itself (its sound effects store it), the screen only
  // shows it and reports flips through SoundChanged: it stores no choice of its own and reads
  // none at start.
  void SetSoundKeptByGame(bool kept) { _soundKeptByGame = kept; }
  // Shows the sound choice without storing or reporting it.
  void ShowSoundOn(bool on);

  bool SoundOn() const { return _soundOn; }
  bool VibrationOn() const { return _vibrationOn; }
  // The table's languages in its column order.
  std::vector<Tavrin::Services::Localization::LanguageId> Languages() const;
  // True once the stored choices have been read and applied.
  bool IsLoaded() const { return _loaded; }

  // After a change of the sound or vibration choice (also when read at start).
  engine::Event<bool> SoundChanged;
  engine::Event<bool> VibrationChanged;

  static void Describe(engine::TypeBuilder<SettingsScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("languageButton", &SettingsScreen::languageButton)
        .Field("soundToggle", &SettingsScreen::soundToggle)
        .Field("vibrationToggle", &SettingsScreen::vibrationToggle);
  }

 protected:
  void OnCreate() override;

 private:
  engine::Task<> LoadSettings();
  void ShowChoices();

  engine::di::SignalBus* _messageDispatcher = nullptr;
  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  Tavrin::Services::Localization::ILocalizationManager* _localization = nullptr;
  engine::NotificationService* _notifications = nullptr;
  bool _soundOn = true;
  bool _vibrationOn = true;
  bool _soundKeptByGame = false;
  bool _loaded = false;
};

}  // namespace TavrinDemo::BasicScreens
