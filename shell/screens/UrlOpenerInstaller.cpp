#include "shell/screens/UrlOpenerInstaller.h"

#include <memory>

#include "engine/platform/UrlOpener.h"

namespace TavrinDemo::BasicScreens {

void UrlOpenerInstaller::InstallBindings(engine::di::Container& container) {
  container.BindInstance<engine::IUrlOpener, engine::IUrlOpener>(
      std::shared_ptr<engine::IUrlOpener>(engine::CreatePlatformUrlOpener()));
}

}  // namespace TavrinDemo::BasicScreens
