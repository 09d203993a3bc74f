#pragma once
// The scene's installers that are configuration assets (the localisation table binds itself
// as the localisation service). The container keeps the assets alive as long as it answers
// with them.

#include <memory>

#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"
#include "framework/localization/LocalizationManagerSO.h"

class SceneAssetInstallers : public engine::di::Installer {
 public:
  std::shared_ptr<Tavrin::Services::Localization::LocalizationManagerSO> localization;

  void InstallBindings(engine::di::Container& container) override;

  static void Describe(engine::TypeBuilder<SceneAssetInstallers>& t) {
    t.Field("localization", &SceneAssetInstallers::localization);
  }
};
