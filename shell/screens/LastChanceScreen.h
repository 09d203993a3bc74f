#pragma once
// The last-chance offer after a loss that allows one; nothing closes it in code (its layout
// binds a control to Close).

#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "framework/ui/CanvasScreen.h"

namespace TavrinDemo::Signals::Common {
class LostSignal;
}

namespace TavrinDemo::BasicScreens {

class LastChanceScreen : public Tavrin::UI::CanvasScreen, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void OnMessage(const TavrinDemo::Signals::Common::LostSignal& signal);

  static void Describe(engine::TypeBuilder<LastChanceScreen>& t) { t.Base<Tavrin::UI::CanvasScreen>(); }

 protected:
  void OnCreate() override;

 private:
  engine::di::SignalBus* _messageDispatcher = nullptr;
};

}  // namespace TavrinDemo::BasicScreens
