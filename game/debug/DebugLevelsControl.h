#pragma once
// The testers' panel: a grid of the level list to jump to, win, restart, erase saved data,
// unlock every gun, open or close the inventory, switch the hit feedback's effects on or off,
// and show or hide the panel (also with F1).
// It also opens and closes the debug console (also with the back-quote key).
// Its operations are bound to buttons in its layout.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"

namespace Tavrin::UI {
class ScreenBase;
}

class InventoryScreen;
class LevelDebugCell;
class LevelManager;

class DebugLevelsControl : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;

  void WinLevelClickHandle();
  void RestartLevelClickHandle();
  void LevelsClickHandle();
  void ToggleGridOn();
  void ToggleGridOff();
  void ToggleDebugMenu();
  void ResetDataHandler();
  void ToggleInventory();
  void UnlockAll();
  // The scene's hit feedback on or off (stored).
  void SetFeelEffects(bool on);
  void ToggleDebugConsole();
  void OnLevelCellClicked(std::int32_t number);

  engine::GameObject* LevelGrid() const { return _levelGrid.Get(); }
  engine::GameObject* DebugPanel() const { return _debugPanel.Get(); }

  static void Describe(engine::TypeBuilder<DebugLevelsControl>& t);

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  static void Show(const engine::Handle<engine::GameObject>& o, bool shown);
  void ShowFeelEffects();

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<LevelManager> _levelManager;
  engine::Handle<LevelDebugCell> _levelCellSampler;
  engine::Handle<engine::GameObject> _levelGrid;
  engine::Handle<engine::GameObject> _debugPanel;
  engine::Handle<InventoryScreen> _inventoryScreen;
  engine::Handle<engine::Toggle> _effectsToggle;
  std::int32_t _maxScore = 9999;
  engine::Handle<Tavrin::UI::ScreenBase> _debugConsole;
};
