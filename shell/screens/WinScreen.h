#pragma once
// The win screen: next enters the game again (the next level), menu goes to the main menu.
// Both buttons are optional. A win by a kill (an enemy's death in the same moment) brings it up
// `killBeat` real seconds later, so the last fall of the level plays out first.

#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class WinScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> toMenuButton;
  engine::Handle<engine::Button> nextButton;
  float killBeat = 0;  // real seconds from a winning kill to the screen

  void Inject(engine::di::Container& container) override;
  void OnToMenuClicked();
  void OnNextClicked();

  static void Describe(engine::TypeBuilder<WinScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("toMenuButton", &WinScreen::toMenuButton)
        .Field("nextButton", &WinScreen::nextButton)
        .Field("killBeat", &WinScreen::killBeat);
  }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
  engine::RoutineHandle _opening;
  double _lastDeath = -1;  // real time of the last enemy's death

  void OnWin();
  void CancelOpening();
  void CloseNow();
  engine::Routine OpenLater(float seconds);
};

}  // namespace TavrinDemo::BasicScreens
