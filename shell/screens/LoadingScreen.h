/*
 * Declares a canvas screen that gets the signal bus by injection and is driven by a single loading
 * signal.
 */
#pragma once
// Shown while a game scene loads.

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::Signals::Common {
// A forward declaration is enough here because OnMessage takes the signal by reference; the source
// file includes the full type.
class LoadingScreenSignal;
}

namespace TavrinDemo::BasicScreens {

class LoadingScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void OnMessage(const TavrinDemo::Signals::Common::LoadingScreenSignal& signal);

  static void Describe(engine::TypeBuilder<LoadingScreen>& t) { t.Base<Tavrin::UI::CanvasScreen>(); }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _messageDispatcher = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
