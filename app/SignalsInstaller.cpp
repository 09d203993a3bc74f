/*
 * Fills a container in order: the signal bus, eight signal types declared with their interfaces,
 * then the assets held in the reflected injectableSOs list. An empty list queues nothing, and the
 * declarations still stand.
 */
#include "app/SignalsInstaller.h"

#include "signals/CommonSignals.h"

namespace TavrinDemo::Signals::Common {

void SignalsInstaller::InstallBindings(engine::di::Container& c) {
  c.InstallSignalBus();
  c.DeclareSignalWithInterfaces<EnterGameSignal>();
  c.DeclareSignalWithInterfaces<ToMainMenuSignal>();
  c.DeclareSignalWithInterfaces<LoadingScreenSignal>();
  c.DeclareSignalWithInterfaces<LostSignal>();
  c.DeclareSignalWithInterfaces<PauseSignal>();
  c.DeclareSignalWithInterfaces<SettingsSignal>();
  c.DeclareSignalWithInterfaces<UnpauseSignal>();
  c.DeclareSignalWithInterfaces<WinSignal>();
  for (auto& asset : injectableSOs) c.QueueForInjection(asset);
}

}  // namespace TavrinDemo::Signals::Common
