#pragma once
// Binds the game's audio service: SDL's audio device with every sound of the sounds folder
// loaded. Where the scene's container already has one (a test's recording service), that
// one stays.

#include <string>

#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"

class SoundInstaller : public engine::di::Installer {
 public:
  static constexpr const char* kDefaultFolder = "sounds";

  void InstallBindings(engine::di::Container& container) override;

  static void Describe(engine::TypeBuilder<SoundInstaller>& t) { t.Field("_soundsFolder", &SoundInstaller::_soundsFolder); }

 private:
  std::string _soundsFolder = kDefaultFolder;  // under the assets root
};
