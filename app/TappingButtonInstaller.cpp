/*
 * Binds the configured button into the container as a non-lazy instance; without one it logs an
 * error and binds nothing.
 */
#include "app/TappingButtonInstaller.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void TappingButtonInstaller::InstallBindings(engine::di::Container& c) {
  TappingButton* button = _tappingButton.Get();
  if (!button) {
    engine::Log::Error("configuration error: TappingButtonInstaller on '{}' has no _tappingButton", gameObject().Name());
    return;
  }
  c.BindInstance<TappingButton>(*button).NonLazy();
}
