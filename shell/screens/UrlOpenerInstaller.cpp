#include "shell/screens/UrlOpenerInstaller.h"

#include <memory>

#include "engine/platform/UrlOpener.h"

namespace TavrinDemo::BasicScreens {

void UrlOpenerInstaller::InstallBindings(engine::di::Container& container) {
  // The opener lives for the whole run: a game scene loaded again keeps the one it has.
  if (container.HasBinding<engine::IUrlOpener>()) return;
  container.BindInstance<engine::IUrlOpener, engine::IUrlOpener>(
      std::shared_ptr<engine::IUrlOpener>(engine::CreatePlatformUrlOpener()));
}

}  // namespace TavrinDemo::BasicScreens
