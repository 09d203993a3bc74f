#pragma once
// Binds the scene's level manager, injected when installing finishes.

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"
#include "game/level/LevelManager.h"

class LevelManagerInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  // Set in scene data; code that builds a scene by hand sets it here.
  void SetLevelManager(LevelManager* manager) { _levelManager = manager; }

  static void Describe(engine::TypeBuilder<LevelManagerInstaller>& t) {
    t.Field("_levelManager", &LevelManagerInstaller::_levelManager);
  }

 private:
  engine::Handle<LevelManager> _levelManager;
};
