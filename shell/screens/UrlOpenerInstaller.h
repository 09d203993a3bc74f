#pragma once
// Binds the platform's address opener (the system browser) for the consent screen.

#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"

namespace TavrinDemo::BasicScreens {

class UrlOpenerInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  static void Describe(engine::TypeBuilder<UrlOpenerInstaller>&) {}
};

}  // namespace TavrinDemo::BasicScreens
