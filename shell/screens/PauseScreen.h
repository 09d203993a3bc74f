#pragma once
// The pause screen: continue closes it, menu goes back to the main menu. It leaves the time
// scale alone.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class PauseScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> continueButton;
  engine::Handle<engine::Button> toMenuButton;

  void Inject(engine::di::Container& container) override;
  void OnContinueClicked();
  void OnToMenuClicked();

  static void Describe(engine::TypeBuilder<PauseScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("continueButton", &PauseScreen::continueButton)
        .Field("toMenuButton", &PauseScreen::toMenuButton);
  }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
