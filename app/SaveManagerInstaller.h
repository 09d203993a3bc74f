#pragma once
// Binds the save service: one PrefsSaveManager, made when installing finishes.

#include "engine/di/Installer.h"

class SaveManagerInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
};
