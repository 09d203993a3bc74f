/*
 * Declares a canvas screen with two buttons whose clicks become bus signals; the bus pointer is
 * set by injection and must be there before OnCreate subscribes.
 */
#pragma once
// The main menu: play enters the game, settings opens the settings screen.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class MainMenuScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> playButton;
  engine::Handle<engine::Button> settingsButton;

  void Inject(engine::di::Container& container) override;
  void OnPlayClicked();
  void OnSettingsClicked();

  // Lists the base class's fields first, then the two buttons under the names by which scene data
  // refers to them.
  static void Describe(engine::TypeBuilder<MainMenuScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("playButton", &MainMenuScreen::playButton)
        .Field("settingsButton", &MainMenuScreen::settingsButton);
  }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
