#pragma once
// The lost screen: restart enters the game again to replay the level, menu goes to the main
// menu. Opens on a loss without a last chance, `_openDelay` scaled seconds later, so that the
// runner's fall is seen first (a pause holds it too). Both buttons are optional.

#include "engine/core/Routine.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::Signals::Common {
class LostSignal;
}

namespace TavrinDemo::BasicScreens {

class LostScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  engine::Handle<engine::Button> toMenuButton;
  engine::Handle<engine::Button> restartButton;

  void Inject(engine::di::Container& container) override;
  void OnLostSignal(const TavrinDemo::Signals::Common::LostSignal& signal);
  void OnToMenuClicked();
  void OnRestartClicked();

  static void Describe(engine::TypeBuilder<LostScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("toMenuButton", &LostScreen::toMenuButton)
        .Field("restartButton", &LostScreen::restartButton)
        .Field("_openDelay", &LostScreen::_openDelay);
  }

 protected:
  void OnCreate() override;

 private:
  engine::Routine OpenAfterDelay();
  void Dismiss();

  engine::di::SignalBus* _bus = nullptr;
  float _openDelay = 0;
  engine::RoutineHandle _opening;
};

}  // namespace TavrinDemo::BasicScreens
