// The testers' level tools from their shipped template, in the inventory's scene with a level
// manager of four (empty) levels.

#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/debug/DebugLevelsControl.h"
#include "game/debug/FPSCounter.h"
#include "game/debug/LevelDebugCell.h"
#include "signals/CommonSignals.h"
#include "tests/game/inventory/InventoryFixture.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using namespace TavrinDemo::Signals::Common;
using testing_support::InventoryWorld;

// Loads the tools into an existing inventory world and gives the tests access to their parts. It
// keeps a reference to the world, which must therefore outlive it.
struct Tools {
  explicit Tools(InventoryWorld& w) : world(w) {
    root = &w.Add("prefabs/debug/level_tools.json");
    control = root->GetComponent<DebugLevelsControl>();
    testing_support::ComponentRefs refs;
    refs.byName["screen"] = w.screen;
    // The screen belongs to the scene and not to the template, so the field is filled through the
    // type information: the map holds a name, and refs turns that name into the component.
    engine::Value fields = engine::Value::Map{};
    fields["_inventoryScreen"] = "screen";
    engine::ReadFields(engine::TypeInfoOf<DebugLevelsControl>(), control, fields, refs);
    w.Frame();
  }
  // The result of the search is dereferenced unchecked, so the name must be that of an existing
  // child.
  engine::GameObject& Child(const std::string& name) const { return *InventoryWorld::Find(*root, name); }
  // The argument true includes inactive objects, which lets the cells be collected while the grid
  // is still closed.
  std::vector<LevelDebugCell*> Cells() const { return control->LevelGrid()->GetComponentsInChildren<LevelDebugCell>(true); }
  // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
  // failed but goes on.
  void Open() {
    world.Tap(Child("Debug toggle"));
    ASSERT_TRUE(control->DebugPanel()->ActiveSelf());
  }

  InventoryWorld& world;
  engine::GameObject* root = nullptr;
  DebugLevelsControl* control = nullptr;
};

// Records what the bus delivers. The handlers are subscribed by object and member pointer, so the
// object must stay at the same address while the bus can call it.
struct Heard {
  std::vector<int> loaded;
  int wins = 0, enters = 0, resets = 0;
  void Loaded(const LevelLoadedSignal& s) { loaded.push_back(s.Index()); }
  void Win() { ++wins; }
  void Enter() { ++enters; }
  void Reset() { ++resets; }
};

TEST(LevelDebugTools, TheGridHoldsACellPerLevelAndAChosenCellLoadsItsLevelWithoutCountingIt) {
  Heard heard;  // outlives the world, which still broadcasts while it goes
  InventoryWorld w(0, std::nullopt, true, 4);
  Tools t(w);
  // Subscribing after the setup keeps loads made while the world was built out of the list.
  w.bus->Subscribe<LevelLoadedSignal>(&heard, &Heard::Loaded);
  const auto cells = t.Cells();
  ASSERT_EQ(cells.size(), 4u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->LevelNumber(), static_cast<int>(i));
    // Indices start at 0 and captions at 1: the cell of level 2 reads "3".
    EXPECT_EQ(cells[i]->GetComponentInChildren<engine::TextLabel>(true)->Text(), std::to_string(i + 1));
  }
  t.Open();
  w.Tap(t.Child("Levels button"));
  ASSERT_TRUE(t.control->LevelGrid()->ActiveSelf());
  w.Frame();  // the grid lays its cells out
  const int completed = w.levelManager->LevelsCompleted();
  w.Tap(cells[2]->gameObject());
  EXPECT_FALSE(t.control->LevelGrid()->ActiveSelf());
  w.Frames(2);
  // Stops the test here if nothing was loaded, since back() on an empty vector is undefined.
  ASSERT_FALSE(heard.loaded.empty());
  EXPECT_EQ(heard.loaded.back(), 2);
  EXPECT_EQ(w.levelManager->CurrentLevelIndex(), 2);
  EXPECT_EQ(w.levelManager->LevelsCompleted(), completed);
}

TEST(LevelDebugTools, TheGridClosesWheneverPlayMovesOn) {
  InventoryWorld w(0, std::nullopt, true, 2);
  Tools t(w);
  // Opens the grid, fires and reads the state with no frame in between, so the grid has to close
  // within the broadcast itself.
  auto reopenThen = [&](auto fire) {
    t.control->ToggleGridOn();
    fire();
    return t.control->LevelGrid()->ActiveSelf();
  };
  EXPECT_FALSE(reopenThen([&] { w.bus->Broadcast<WinSignal>(); }));
  EXPECT_FALSE(reopenThen([&] { w.bus->Broadcast<LostSignal>(); }));
  EXPECT_FALSE(reopenThen([&] { w.bus->Broadcast(LevelLoadedSignal(1)); }));
  EXPECT_FALSE(reopenThen([&] { w.bus->Broadcast<EnterGameSignal>(); }));
  // The control case: with nothing fired the grid stays open, so the four results above are due to
  // their signals.
  EXPECT_TRUE(reopenThen([] {}));
}

TEST(LevelDebugTools, TheButtonsWinRestartResetUnlockAndToggleTheInventoryAndF1TogglesThePanel) {
  Heard heard;
  InventoryWorld w(0, std::nullopt, true, 2);
  Tools t(w);
  w.bus->Subscribe<WinSignal>(&heard, &Heard::Win);
  w.bus->Subscribe<EnterGameSignal>(&heard, &Heard::Enter);
  w.bus->Subscribe<ResetDataSignal>(&heard, &Heard::Reset);
  int modified = 0;
  w.score->Modified.Subscribe([&](Score&) { ++modified; });
  w.input().TapKey(engine::Key::F1);
  w.Frames(2);
  ASSERT_TRUE(t.control->DebugPanel()->ActiveSelf());
  w.Tap(t.Child("Win button"));
  w.Tap(t.Child("Restart button"));
  w.Tap(t.Child("Reset data button"));
  EXPECT_EQ(heard.wins, 1);
  EXPECT_EQ(heard.enters, 1);
  EXPECT_EQ(heard.resets, 1);
  modified = 0;  // the reset read the score back
  const int before = w.score->Amount();
  w.Tap(t.Child("Unlock all button"));
  EXPECT_EQ(w.score->Amount(), before + 9999);
  // A single notification for the whole unlock, although it changes the score by 9999.
  EXPECT_EQ(modified, 1);
  for (auto* cell : w.Cells()) EXPECT_TRUE(cell->Equipable()->IsUnlocked());
  const bool open = w.screen->IsOpened();
  w.Tap(t.Child("Inventory button"));
  EXPECT_EQ(w.screen->IsOpened(), !open);
  // The second tap brings the screen back to its initial state, whichever that was.
  w.Tap(t.Child("Inventory button"));
  EXPECT_EQ(w.screen->IsOpened(), open);
  w.input().TapKey(engine::Key::F1);
  w.Frames(2);
  EXPECT_FALSE(t.control->DebugPanel()->ActiveSelf());
}

TEST(LevelDebugTools, TheFrameRateShowsFourTimesASecondOfGameTimeAndStandsStillWhileTimeIsStopped) {
  InventoryWorld w(0, std::nullopt, true, 1);
  Tools t(w);
  t.Open();
  auto* label = t.Child("Frame rate").GetComponent<engine::TextLabel>();
  // Steps of 0.02 s give 1 / 0.02 = 50, and 0.3 s is past the first quarter of a second, so the
  // label has been written once.
  w.RunFor(0.3, 0.02);
  EXPECT_EQ(label->Text(), "50 FPS");
  w.time().SetTimeScale(0);
  // With the time scale at 0 the counter still measures real frames, 1 / 0.04 = 25, but the
  // label's interval does not advance, so its old text remains.
  w.RunFor(0.6, 0.04);
  EXPECT_EQ(t.Child("Frame rate").GetComponent<FPSCounter>()->AvgFrameRate(), 25);
  EXPECT_EQ(label->Text(), "50 FPS");
  w.time().SetTimeScale(1);
  // Game time runs again for more than a quarter of a second, and the label catches up with the
  // measured 25.
  w.RunFor(0.3, 0.04);
  EXPECT_EQ(label->Text(), "25 FPS");
}

}  // namespace

namespace {

// What a tester sees: the panel open over the inventory with the level grid shown.
TEST(LevelDebugShot, ThePanelWithItsLevelGrid) {
  std::string error;
  engine::IWindow* window = testing_support::ScreenWindow(error);
  ASSERT_TRUE(window) << error;
  // Six levels give the grid six cells to show.
  InventoryWorld w(0, std::nullopt, true, 6);
  auto& renderer = testing_support::PrepareShot(w, {540, 960});
  Tools t(w);
  t.Open();
  t.control->ToggleGridOn();
  w.RunFor(0.3);  // the frame rate has been shown once
  testing_support::WriteShot(*window, renderer, "debug_tools", {540, 960});
}

}  // namespace
