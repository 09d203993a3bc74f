#pragma once
// Declares the sample game's signals.

#include "engine/di/Installer.h"

namespace TavrinDemo {

class GameSignalsInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
};

}  // namespace TavrinDemo
