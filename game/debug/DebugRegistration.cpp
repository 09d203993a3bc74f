/*
 * Registers the debug components by name in the type registry and their button handlers by name in
 * the method table, which is how a button in a layout can refer to a method by a string. Handlers
 * that take an argument, such as the one for a cell click, are subscribed in code and have no
 * entry here.
 */
#include "game/debug/DebugRegistration.h"

#include "engine/core/Reflection.h"
#include "engine/ui/MethodTable.h"
#include "game/debug/DebugLevelsControl.h"
#include "game/debug/FPSCounter.h"
#include "game/debug/LevelDebugCell.h"

void RegisterLevelDebugTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<DebugLevelsControl>("DebugLevelsControl");
  r.Register<LevelDebugCell>("LevelDebugCell");
  r.Register<FPSCounter>("FPSCounter");
  // A function-local static is initialised once, so a repeated call runs the type registrations
  // above again but not the method ones.
  static const bool once = [] {
    auto& m = engine::MethodTable::Instance();
    m.Register<DebugLevelsControl>("WinLevelClickHandle", &DebugLevelsControl::WinLevelClickHandle);
    m.Register<DebugLevelsControl>("RestartLevelClickHandle", &DebugLevelsControl::RestartLevelClickHandle);
    m.Register<DebugLevelsControl>("LevelsClickHandle", &DebugLevelsControl::LevelsClickHandle);
    m.Register<DebugLevelsControl>("ToggleGridOn", &DebugLevelsControl::ToggleGridOn);
    m.Register<DebugLevelsControl>("ToggleGridOff", &DebugLevelsControl::ToggleGridOff);
    m.Register<DebugLevelsControl>("ToggleDebugMenu", &DebugLevelsControl::ToggleDebugMenu);
    m.Register<DebugLevelsControl>("ResetDataHandler", &DebugLevelsControl::ResetDataHandler);
    m.Register<DebugLevelsControl>("ToggleInventory", &DebugLevelsControl::ToggleInventory);
    m.Register<DebugLevelsControl>("UnlockAll", &DebugLevelsControl::UnlockAll);
    m.Register<DebugLevelsControl>("ToggleDebugConsole", &DebugLevelsControl::ToggleDebugConsole);
    m.Register<LevelDebugCell>("ClickHandle", &LevelDebugCell::ClickHandle);
    return true;
  }();
  (void)once;
}
