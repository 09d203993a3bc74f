/*
 * Puts the shell's screens, the address opener's installer and the back-key handler into the type
 * registry under string names, after the screen base's own types have been registered. Each string
 * equals the class name, so data that names a type by its string depends on it staying unchanged.
 */
#include "shell/screens/ShellRegistration.h"

#include "engine/core/Reflection.h"
#include "shell/screens/BackKeyHandler.h"
#include "shell/screens/GameScreen.h"
#include "shell/screens/LastChanceScreen.h"
#include "shell/screens/LoadingScreen.h"
#include "shell/screens/LostScreen.h"
#include "shell/screens/MainMenuScreen.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "shell/screens/SettingsScreen.h"
#include "shell/screens/UrlOpenerInstaller.h"
#include "shell/screens/WinScreen.h"

void RegisterShellTypes() {
  using namespace TavrinDemo::BasicScreens;
  Tavrin::UI::RegisterScreenTypes();
  // The function-local static runs the lambda on the first call only. Later calls skip the list,
  // while RegisterScreenTypes above is called each time.
  static const bool once = [] {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<GameScreen>("GameScreen");
    r.Register<LastChanceScreen>("LastChanceScreen");
    r.Register<LoadingScreen>("LoadingScreen");
    r.Register<LostScreen>("LostScreen");
    r.Register<MainMenuScreen>("MainMenuScreen");
    r.Register<PauseScreen>("PauseScreen");
    r.Register<PrivatePolicyScreen>("PrivatePolicyScreen");
    r.Register<SettingsScreen>("SettingsScreen");
    r.Register<WinScreen>("WinScreen");
    r.Register<UrlOpenerInstaller>("UrlOpenerInstaller");
    r.Register<BackKeyHandler>("BackKeyHandler");
    return true;
  }();
  (void)once;
}
