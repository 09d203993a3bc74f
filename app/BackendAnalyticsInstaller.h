/*
 * Keeps the concrete manager behind a handle, although it is bound by interface. Scene data fills
 * the handle through Describe, or code does so with SetManager, in both cases before
 * InstallBindings reads it.
 */
#pragma once
// Binds the scene's analytics service as IAnalyticsManager, injected when installing finishes.

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"
#include "framework/analytics/BackendAnalyticsManager.h"

namespace Tavrin::Services::Analytics::Backend {

class BackendAnalyticsInstaller : public engine::di::Installer {
 public:
  void InstallBindings(engine::di::Container& container) override;
  void SetManager(BackendAnalyticsManager* m) { manager = m; }

  static void Describe(engine::TypeBuilder<BackendAnalyticsInstaller>& t) {
    t.Field("manager", &BackendAnalyticsInstaller::manager);
  }

 private:
  engine::Handle<BackendAnalyticsManager> manager;
};

}  // namespace Tavrin::Services::Analytics::Backend
