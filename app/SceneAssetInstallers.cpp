#include "app/SceneAssetInstallers.h"

void SceneAssetInstallers::InstallBindings(engine::di::Container& c) {
  using namespace Tavrin::Services::Localization;
  // Bound by shared ownership rather than through the asset's own by-reference binding, so
  // the service outlives this scene object.
  if (localization) c.BindInstance<ILocalizationManager, LocalizationManagerSO>(localization);
}
