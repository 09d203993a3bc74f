/*
 * Binds the level manager that _levelManager points to; when it points to none, the error names
 * the object to correct.
 */
#include "app/LevelManagerInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void LevelManagerInstaller::InstallBindings(engine::di::Container& c) {
  LevelManager* manager = _levelManager.Get();
  if (!manager) {
    engine::Log::Error("configuration error: LevelManagerInstaller on '{}' has no _levelManager", gameObject().Name());
    return;
  }
  c.BindInstance<LevelManager>(*manager).NonLazy();
}
