// What the player sees before a level: the shipped inventory with a score of 50, so that the
// dearer guns are greyed, just after a tap on a locked gun with its required-score popup up.

#include <gtest/gtest.h>

#include "tests/game/inventory/InventoryFixture.h"
#include "tests/shell/screens/ScreenShot.h"

namespace {

using testing_support::InventoryWorld;

TEST(InventoryShot, TheShippedGunsWithALockedOnesPopupAtThePhoneSizeAndTwiceIt) {
  for (const glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(1080, 1920)}) {
    std::string error;
    engine::IWindow* window = testing_support::ScreenWindow(error);
    ASSERT_TRUE(window) << error;
    InventoryWorld w(50);
    auto& renderer = testing_support::PrepareShot(w, size);
    w.bus->Broadcast(LevelLoadedSignal(0));
    w.Frame();
    InventoryItemCell* locked = nullptr;
    for (auto* cell : w.Cells())
      if (!locked && !cell->Equipable()->IsUnlocked()) locked = cell;
    ASSERT_NE(locked, nullptr);
    w.Tap(locked->gameObject());
    w.RunFor(0.6);
    ASSERT_TRUE(locked->InfoPopup()->gameObject().ActiveSelf());
    testing_support::WriteShot(*window, renderer, "inventory", size);
  }
}

}  // namespace
