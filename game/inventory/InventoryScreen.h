#pragma once
// The inventory screen: up from the loading of a level until the level starts (whichever
// button started it). Its own play button, when set, starts the level.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"
#include "framework/ui/CanvasScreen.h"

class InventoryScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void OnPlayClick();

  static void Describe(engine::TypeBuilder<InventoryScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>().Field("_playButton", &InventoryScreen::_playButton);
  }

 protected:
  void OnCreate() override;

 private:
  engine::Handle<engine::Button> _playButton;
  engine::di::SignalBus* _bus = nullptr;
};
