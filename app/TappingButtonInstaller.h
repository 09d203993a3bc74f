#pragma once
// Binds the scene's tap button, injected when installing finishes.

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"
#include "game/movement/TappingButton.h"

class TappingButtonInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  // Set in scene data; code that builds a scene by hand sets it here.
  void SetTappingButton(TappingButton* button) { _tappingButton = button; }

  static void Describe(engine::TypeBuilder<TappingButtonInstaller>& t) {
    t.Field("_tappingButton", &TappingButtonInstaller::_tappingButton);
  }

 private:
  engine::Handle<TappingButton> _tappingButton;
};
