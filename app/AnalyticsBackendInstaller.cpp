/*
 * Offers a manager that already exists in the scene to the container; with an empty handle it logs
 * the object's name and binds nothing.
 */
#include "app/AnalyticsBackendInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Tavrin {

void AnalyticsBackendInstaller::InstallBindings(engine::di::Container& c) {
  AnalyticsBackendManager* manager = backendManager.Get();
  if (!manager) {
    engine::Log::Error("configuration error: AnalyticsBackendInstaller on '{}' has no backendManager", gameObject().Name());
    return;
  }
  c.BindInstance<AnalyticsBackendManager>(*manager).NonLazy();
}

}  // namespace Tavrin
