/*
 * Turns button presses and two keys into bus signals, level loads and panel toggles. Win, restart,
 * data reset and score are only broadcast, for their listeners to carry out. The level grid is
 * filled once, on the first frame, with one cell per level; a click on a cell comes back through
 * the cell's event and starts the load. Injection has to come before the first frame, because the
 * subscriptions use the bus without a null check.
 */
#include "game/debug/DebugLevelsControl.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/MethodTable.h"
#include "framework/ui/ScreenBase.h"
#include "game/debug/LevelDebugCell.h"
#include "game/feel/HitFeedback.h"
#include "game/inventory/InventoryScreen.h"
#include "game/level/LevelManager.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using namespace TavrinDemo::Signals::Common;

void DebugLevelsControl::Describe(engine::TypeBuilder<DebugLevelsControl>& t) {
  t.Field("_levelCellSampler", &DebugLevelsControl::_levelCellSampler)
      .Field("_levelGrid", &DebugLevelsControl::_levelGrid)
      .Field("_debugPanel", &DebugLevelsControl::_debugPanel)
      .Field("_inventoryScreen", &DebugLevelsControl::_inventoryScreen)
      .Field("_effectsToggle", &DebugLevelsControl::_effectsToggle)
      .Field("_maxScore", &DebugLevelsControl::_maxScore)
      .Field("_debugConsole", &DebugLevelsControl::_debugConsole);
}

void DebugLevelsControl::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  // The manager is optional: without one the panel still opens and broadcasts, but gets no level
  // cells.
  _levelManager = container.TryResolve<LevelManager>();
}

void DebugLevelsControl::OnFirstFrame() {
  // Subscribed ahead of the check below, so the grid still closes on these signals when no cells
  // can be built.
  _bus->Subscribe<WinSignal>(this, &DebugLevelsControl::ToggleGridOff);
  _bus->Subscribe<LostSignal>(this, &DebugLevelsControl::ToggleGridOff);
  _bus->Subscribe<EnterGameSignal>(this, &DebugLevelsControl::ToggleGridOff);
  _bus->Subscribe<LevelLoadedSignal>(this, &DebugLevelsControl::ToggleGridOff);
  if (engine::Toggle* t = _effectsToggle.Get()) t->onValueChanged.AddListener(this, &DebugLevelsControl::SetFeelEffects);
  ShowFeelEffects();
  LevelManager* manager = _levelManager.Get();
  const LevelDebugCell* sampler = _levelCellSampler.Get();
  engine::GameObject* grid = _levelGrid.Get();
  if (!manager || !sampler || !grid) {
    engine::Log::Error("level debug panel '{}' lacks its level manager, cell template or grid", gameObject().Name());
    return;
  }
  for (std::int32_t i = 0; i < manager->LevelCount(); ++i) {
    engine::GameObject& copy = world().Instantiate(sampler->gameObject(), grid->transform());
    // Switched on explicitly, so the template itself can stay inactive in the layout.
    copy.SetActive(true);
    LevelDebugCell& cell = *copy.GetComponent<LevelDebugCell>();
    // Cells carry the zero-based index: with three levels they hold 0, 1 and 2 and read 1, 2 and
    // 3.
    cell.Init(i);
    cell.LevelCellClicked.Subscribe(this, &DebugLevelsControl::OnLevelCellClicked);
  }
}

void DebugLevelsControl::OnFrame() {
  if (world().input().GetKeyDown(engine::Key::F1)) ToggleDebugMenu();
  if (world().input().GetKeyDown(engine::Key::BackQuote)) ToggleDebugConsole();
}

void DebugLevelsControl::Show(const engine::Handle<engine::GameObject>& o, bool shown) {
  if (engine::GameObject* g = o.Get()) g->SetActive(shown);
}

// This panel subscribes to WinSignal too, so winning from here also closes the grid; the restart
// below does the same through EnterGameSignal.
void DebugLevelsControl::WinLevelClickHandle() { _bus->Broadcast<WinSignal>(); }
void DebugLevelsControl::RestartLevelClickHandle() { _bus->Broadcast<EnterGameSignal>(); }
void DebugLevelsControl::LevelsClickHandle() {
  if (engine::GameObject* grid = _levelGrid.Get()) grid->SetActive(!grid->ActiveSelf());
}
void DebugLevelsControl::ToggleGridOn() { Show(_levelGrid, true); }
void DebugLevelsControl::ToggleGridOff() { Show(_levelGrid, false); }
void DebugLevelsControl::ToggleDebugMenu() {
  if (engine::GameObject* panel = _debugPanel.Get()) panel->SetActive(!panel->ActiveSelf());
  ShowFeelEffects();
}
void DebugLevelsControl::ResetDataHandler() { _bus->Broadcast<ResetDataSignal>(); }
void DebugLevelsControl::ToggleInventory() {
  InventoryScreen* screen = _inventoryScreen.Get();
  if (!screen) return;
  if (screen->IsOpened())
    screen->Close();
  else
    screen->Open();
}
void DebugLevelsControl::ToggleDebugConsole() {
  Tavrin::UI::ScreenBase* console = _debugConsole.Get();
  if (!console) return;
  if (console->IsOpened())
    console->Close();
  else
    console->Open();
}
// Unlocks nothing directly: it announces a score of _maxScore, 9999 unless the loaded data sets
// another value.
void DebugLevelsControl::UnlockAll() { _bus->Broadcast(AddScoreSignal(_maxScore)); }

void DebugLevelsControl::SetFeelEffects(bool on) {
  if (HitFeedback* feel = HitFeedback::InScene(world())) feel->SetEffectsOn(on);
  // Read back rather than assumed: in a scene without hit feedback the toggle returns to off,
  // whatever was clicked.
  ShowFeelEffects();
}

// The toggle shows what the hit feedback holds; a scene without one shows it off.
void DebugLevelsControl::ShowFeelEffects() {
  const HitFeedback* feel = HitFeedback::InScene(world());
  // Set silently because the toggle's change event calls SetFeelEffects, which would lead back
  // here.
  if (engine::Toggle* t = _effectsToggle.Get()) t->SetIsOnWithoutNotify(feel && feel->EffectsOn());
}

void DebugLevelsControl::OnLevelCellClicked(std::int32_t number) {
  // Started on the manager, so the load belongs to it and not to this panel.
  if (LevelManager* manager = _levelManager.Get()) manager->StartRoutine(manager->LoadLevelRoutine(number));
  ToggleGridOff();
}
