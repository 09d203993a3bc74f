// A save of progress that fails is shown to the player once, over the game, and play goes on.

#include "app/SaveFailureNotice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/di/SignalBus.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Graphic.h"
#include "signals/CommonSignals.h"
#include "tests/app/GameDriver.h"

namespace {

// Reads as a fresh install; every write fails as on a full disk.
struct FullDiskStore : testing_support::MemoryStore {
  bool full = false;
  void SetString(std::string_view k, std::string_view v) override {
    if (full) throw engine::PreferenceStoreError("preference store, key '" + std::string(k) + "': the disk is full");
    MemoryStore::SetString(k, v);
  }
};

TEST(SaveFailureNotice, AFailedSaveIsShownOnceAndPlayGoesOn) {
  auto store = std::make_shared<FullDiskStore>();
  testing_support::TestWorld world;
  testing_support::GameDriver game{world, store};
  world.Frames(3);
  EXPECT_FALSE(game.Shown(app::SaveFailureNotice::kObjectName));  // nothing failed yet

  store->full = true;
  auto& bus = game.Context().container().Resolve<engine::di::SignalBus>();
  bus.Broadcast<TavrinDemo::Signals::Common::WinSignal>();
  world.Frames(2);
  ASSERT_TRUE(game.Shown(app::SaveFailureNotice::kObjectName));
  const auto* label = game.Object("Save failure text").GetComponent<engine::TextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Text(), std::string(app::SaveFailureNotice::kText) + "\nThe disk is full: free some space and restart.");

  // More failures add no second notice.
  bus.Broadcast<TavrinDemo::Signals::Common::WinSignal>();
  world.Frames(2);
  int notices = 0;
  for (engine::GameObject* o : world.RootObjects()) notices += o->Name() == app::SaveFailureNotice::kObjectName;
  EXPECT_EQ(notices, 1);
}

}  // namespace
