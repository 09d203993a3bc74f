#pragma once
// The overlay shown during play: the pause button. Opens when the game is entered and closes
// on the way back to the main menu.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class GameScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> pauseButton;

  void Inject(engine::di::Container& container) override;
  void OnPauseClicked();

  static void Describe(engine::TypeBuilder<GameScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>().Field("pauseButton", &GameScreen::pauseButton);
  }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
