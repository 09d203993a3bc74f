/*
 * Sends two signals on the first frame through the injected bus, the main menu before the privacy
 * screen.
 */
#include "app/Startup.h"

#include "signals/CommonSignals.h"

namespace TavrinDemo {

void Startup::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void Startup::OnFirstFrame() {
  _bus->Broadcast<Signals::Common::ToMainMenuSignal>();
  _bus->Broadcast<Signals::Common::OpenPrivacyScreenSignal>();
}

}  // namespace TavrinDemo
