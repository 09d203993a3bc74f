#include "tools/ToolTypes.h"

#include "app/Bootstrap.h"
#include "framework/localization/LocalizationManagerSO.h"

namespace tools {

void RegisterAllTypes() {
  app::RegisterGameTypes();
  // Assets the game's registration may not cover yet; registering twice is harmless.
  Tavrin::Services::Localization::RegisterLocalizationTypes();
}

}  // namespace tools
