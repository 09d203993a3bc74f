/*
 * Publishes the scene's manager under its interface, so users resolve IAnalyticsManager and need
 * not know the concrete class; an empty handle is logged and leaves nothing bound.
 */
#include "app/BackendAnalyticsInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Tavrin::Services::Analytics::Backend {

void BackendAnalyticsInstaller::InstallBindings(engine::di::Container& c) {
  BackendAnalyticsManager* m = manager.Get();
  if (!m) {
    engine::Log::Error("configuration error: BackendAnalyticsInstaller on '{}' has no manager", gameObject().Name());
    return;
  }
  c.BindInstance<IAnalyticsManager>(*m).NonLazy();
}

}  // namespace Tavrin::Services::Analytics::Backend
