/*
 * Holds a handle to the manager, filled from scene data under the name given in Describe or by
 * SetBackendManager. InstallBindings reads it once, so it has to be set before the installers run.
 */
#pragma once
// Binds the scene's analytics backend manager, injected when installing finishes.

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"
#include "framework/analytics/AnalyticsBackendManager.h"

namespace Tavrin {

class AnalyticsBackendInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  void SetBackendManager(AnalyticsBackendManager* manager) { backendManager = manager; }

  static void Describe(engine::TypeBuilder<AnalyticsBackendInstaller>& t) {
    t.Field("backendManager", &AnalyticsBackendInstaller::backendManager);
  }

 private:
  engine::Handle<AnalyticsBackendManager> backendManager;
};

}  // namespace Tavrin
