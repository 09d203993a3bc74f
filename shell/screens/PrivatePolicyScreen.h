#pragma once
// The terms-of-service consent screen. Until the player has agreed, every request to show it
// opens it and stops the game's time; agreeing stores the consent, gives time back and closes
// it. The terms button opens the terms page in the system browser and leaves the screen up;
// when no browser takes it, the screen says so and shows the address.

#include <string>

#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace engine {
class IUrlOpener;
}
namespace Tavrin::Services::Saves {
class ISaveManager;
}

namespace TavrinDemo::BasicScreens {

class PrivatePolicyScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  static constexpr const char* playerAgreeWithTermKey = "playerAgreeWithTerm";

  std::string termOfServiceUrl;
  engine::Handle<engine::Button> termOfServiceButton;
  engine::Handle<engine::Button> agreeWithTermButton;
  // Shown when the terms page could not be opened (optional); through the localisation table
  // when it has a Localizable, with the address as {0}.
  engine::Handle<engine::TextLabel> openFailedNotice;
  static constexpr const char* kOpenFailedText = "No browser opened. The terms are at {0}";

  // Resolves the bus, the save service and the platform's address opener, then Init.
  void Inject(engine::di::Container& container) override;
  void Init(engine::di::SignalBus& bus, Tavrin::Services::Saves::ISaveManager& saveManager);

  void OnSignal();
  void OpenTermOfServiceLink();
  void AgreeWithTermOfService();

  // The time scale agreeing brings back: the one in force before the screen stopped time.
  float SavedTimeScale() const { return _timeScale; }

  static void Describe(engine::TypeBuilder<PrivatePolicyScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("termOfServiceUrl", &PrivatePolicyScreen::termOfServiceUrl)
        .Field("termOfServiceButton", &PrivatePolicyScreen::termOfServiceButton)
        .Field("agreeWithTermButton", &PrivatePolicyScreen::agreeWithTermButton)
        .Field("openFailedNotice", &PrivatePolicyScreen::openFailedNotice);
  }

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  engine::Task<> CheckConsent();
  void ShowOpenFailed(bool shown);

  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::di::SignalBus* _bus = nullptr;
  engine::IUrlOpener* _urlOpener = nullptr;
  float _timeScale = 1;
  // True from stopping time until agreeing: a second request while up keeps _timeScale.
  bool _holdsTime = false;
};

}  // namespace TavrinDemo::BasicScreens
