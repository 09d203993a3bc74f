/*
 * Makes the localisation table available as a config asset and the Localizable component as a
 * registered type, both through one explicit call.
 */
#include "engine/assets/AssetTypes.h"
#include "framework/localization/Localizable.h"
#include "framework/localization/LocalizationManagerSO.h"

namespace Tavrin::Services::Localization {

void RegisterLocalizationTypes() {
  engine::RegisterConfigAsset<LocalizationManagerSO>("LocalizationManagerSO", "Tavrin/Localization SO", "Localization");
  engine::TypeRegistry::Instance().Register<Localizable>("Localizable");
}

}  // namespace Tavrin::Services::Localization
