#pragma once
// Declares the action game's own signals.

#include "engine/di/Installer.h"

class GameSignalsInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
};
