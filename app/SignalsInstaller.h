#pragma once
// Installs the signal bus, declares the signals shared by every game on the framework, and
// queues the configured assets for injection.

#include <memory>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"

namespace TavrinDemo::Signals::Common {

class SignalsInstaller : public engine::di::Installer {
 public:
  std::vector<std::shared_ptr<engine::di::Injectable>> injectableSOs;

  void InstallBindings(engine::di::Container& container) override;

  static void Describe(engine::TypeBuilder<SignalsInstaller>& t) { t.Field("injectableSOs", &SignalsInstaller::injectableSOs); }
};

}  // namespace TavrinDemo::Signals::Common
