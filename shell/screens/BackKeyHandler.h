#pragma once
// The back key (Escape on a keyboard; the phone's back button arrives as the same key):
// closes the top-most open screen of its list (the pause screen by unpausing, so that
// everything that listens hears it), and in play with nothing to close it pauses. The game
// leaving the screen (Input::WentToBackground) pauses a play too.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::BasicScreens {

class GameScreen;

class BackKeyHandler : public engine::Component, public engine::di::Injectable {
 public:
  // The play overlay: while it is up and nothing else is closable, back pauses.
  engine::Handle<GameScreen> gameScreen;
  // Screens back may close (settings, pause, last chance, ...).
  std::vector<engine::Handle<Tavrin::UI::CanvasScreen>> closableScreens;
  // Screens that must be answered (the consent): while one is up, back does nothing.
  std::vector<engine::Handle<Tavrin::UI::CanvasScreen>> modalScreens;

  void Inject(engine::di::Container& container) override;
  // What one press of back does.
  void Back();
  // Pauses a play that nothing covers; does nothing on any other screen.
  void PausePlay();

  static void Describe(engine::TypeBuilder<BackKeyHandler>& t);

 protected:
  void OnFrame() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
