#pragma once
// The terms-of-service consent screen. Until the player has agreed, every request to show it
// opens it and stops the game's time; agreeing stores the consent, gives time back and closes
// it. The terms button opens the terms page in the system browser and leaves the screen up.

#include <string>

#include "engine/core/Task.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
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
        .Field("agreeWithTermButton", &PrivatePolicyScreen::agreeWithTermButton);
  }

 protected:
  void OnCreate() override;
  void OnDisable() override;

 private:
  engine::Task<> CheckConsent();

  Tavrin::Services::Saves::ISaveManager* _saveManager = nullptr;
  engine::di::SignalBus* _bus = nullptr;
  engine::IUrlOpener* _urlOpener = nullptr;
  float _timeScale = 1;
  // True from stopping time until agreeing: a second request while up keeps _timeScale.
  bool _holdsTime = false;
};

}  // namespace TavrinDemo::BasicScreens
