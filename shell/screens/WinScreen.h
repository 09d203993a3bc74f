#pragma once
// The win screen: next enters the game again (the next level), menu goes to the main menu.
// Both buttons are optional.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class WinScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> toMenuButton;
  engine::Handle<engine::Button> nextButton;

  void Inject(engine::di::Container& container) override;
  void OnToMenuClicked();
  void OnNextClicked();

  static void Describe(engine::TypeBuilder<WinScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>().Field("toMenuButton", &WinScreen::toMenuButton).Field("nextButton", &WinScreen::nextButton);
  }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
