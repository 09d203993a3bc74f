/*
 * Gives each component type listed here a string name in the one type registry shared by the
 * process. The strings are written out by hand, mostly without the namespace, so moving or
 * renaming a class leaves its registered name as it was, while changing a string affects whatever
 * looks the type up by it.
 */
#include "app/AppRegistration.h"

#include "app/AnalyticsBackendInstaller.h"
#include "app/BackendAnalyticsInstaller.h"
#include "app/DemoGameSignalsInstaller.h"
#include "app/GameSceneController.h"
#include "app/GameSignalsInstaller.h"
#include "app/LevelManagerInstaller.h"
#include "app/MobileNotificationsInstaller.h"
#include "app/PauseTime.h"
#include "app/PersistentObject.h"
#include "app/SaveManagerInstaller.h"
#include "app/SceneAssetInstallers.h"
#include "app/SignalsInstaller.h"
#include "app/SoundSettingLink.h"
#include "app/Startup.h"
#include "app/TappingButtonInstaller.h"
#include "app/TargetFramerate.h"
#include "engine/core/Reflection.h"

namespace app {

void RegisterAppTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<TavrinDemo::Signals::Common::SignalsInstaller>("SignalsInstaller");
  // Unqualified, so from inside app this finds the class in the global namespace.
  r.Register<GameSignalsInstaller>("GameSignalsInstaller");
  // A second class called GameSignalsInstaller; the prefix in the string keeps its key apart from
  // the global one's.
  r.Register<TavrinDemo::GameSignalsInstaller>("TavrinDemo.GameSignalsInstaller");
  r.Register<SaveManagerInstaller>("SaveManagerInstaller");
  r.Register<LevelManagerInstaller>("LevelManagerInstaller");
  r.Register<TappingButtonInstaller>("TappingButtonInstaller");
  r.Register<SceneAssetInstallers>("SceneAssetInstallers");
  r.Register<TavrinDemo::Startup>("Startup");
  r.Register<TavrinDemo::GameSceneController>("GameSceneController");
  r.Register<TargetFramerate>("TargetFramerate");
  r.Register<Tavrin::Utility::PersistentObject>("PersistentObject");
  r.Register<SoundSettingLink>("SoundSettingLink");
  r.Register<PauseTime>("PauseTime");
  r.Register<Tavrin::AnalyticsBackendInstaller>("AnalyticsBackendInstaller");
  r.Register<Tavrin::Services::Analytics::Backend::BackendAnalyticsInstaller>("BackendAnalyticsInstaller");
  r.Register<Tavrin::Services::Notifications::MobileNotificationsInstaller>("MobileNotificationsInstaller");
}

}  // namespace app
