/*
 * Makes the debug console known to the engine by name, so that stored data can refer to its types
 * and button methods. Types go into the type registry and callable methods into the method table,
 * both inside the initialiser of one local static.
 */
#include "framework/debug/DebugRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/ui/MethodTable.h"
#include "framework/debug/CommandsExtenderSO.h"
#include "framework/debug/DebugConsole.h"
#include "framework/debug/DebugCore.h"
#include "framework/debug/DebugScreen.h"
#include "framework/debug/ErrorViewUIController.h"

namespace Tavrin::Debug {

void RegisterDebugConsoleTypes() {
  // The initialiser runs on the first call only, even when threads race to it, so no name is
  // registered twice from here.
  static const bool once = [] {
    auto& r = engine::TypeRegistry::Instance();
    r.Register<DebugConsole>("DebugConsole");
    r.Register<DebugScreen>("DebugScreen");
    r.Register<ErrorViewUIController>("ErrorViewUIController");
    engine::RegisterConfigAsset<DebugCore>("DebugCore", DebugCore::kMenuPath, DebugCore::kDefaultName);
    using TavrinDemo::Debug::CommandsExtenderSO;
    engine::RegisterConfigAsset<CommandsExtenderSO>(CommandsExtenderSO::kTypeName, CommandsExtenderSO::kMenuPath,
                                                    CommandsExtenderSO::kDefaultName);
    auto& m = engine::MethodTable::Instance();
    m.Register<DebugConsole>("ScrollConsoleToBottom", &DebugConsole::ScrollConsoleToBottom);
    using Send = void (DebugScreen::*)();
    // SendCommand has two overloads; the cast picks the one without parameters, which reads the
    // input field itself.
    m.Register<DebugScreen>("SendCommand", static_cast<Send>(&DebugScreen::SendCommand));
    m.Register<ErrorViewUIController>("Close", &ErrorViewUIController::Close);
    m.Register<ErrorViewUIController>("CopyMessage", &ErrorViewUIController::CopyMessage);
    m.Register<ErrorViewUIController>("CopyStackTrace", &ErrorViewUIController::CopyStackTrace);
    return true;
  }();
  (void)once;
}

}  // namespace Tavrin::Debug
