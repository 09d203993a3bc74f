/*
 * Puts a score and its label into a small world and checks the total through what it shows, raises
 * and stores. The fixture's constructor installs the signal bus and the save service over an
 * in-memory store; Build then creates the objects, and the next frame replaces the configured
 * amount with the stored one. From there the tests broadcast signals and compare three outputs:
 * the label's text, the totals gathered in `modified`, and the text under the key ScoreAmount.
 * Saving after a win is deferred, so a frame must pass between the win and a look at the store.
 */
#include "game/level/Score.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/di/Context.h"
#include "engine/ui/Graphic.h"
#include "framework/saves/PrefsSaveManager.h"
#include "game/level/LevelRegistration.h"
#include "game/level/ScoreVisualizer.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace {

using TavrinDemo::Signals::Common::WinSignal;

// The score and its label in a scene with the save service, as the game scene has them.
class ScoreFixture : public ::testing::Test {
 public:
  ScoreFixture() {
    RegisterLevelTypes();
    auto& c = world.AddSystem<engine::di::Context>(world).container();
    c.BeginInstall();
    bus = &c.InstallSignalBus();
    c.DeclareSignalWithInterfaces<WinSignal>();
    c.DeclareSignalWithInterfaces<AddScoreSignal>();
    c.DeclareSignalWithInterfaces<ResetDataSignal>();
    c.BindInstance<engine::PreferenceStore>(store);
    c.Bind<Tavrin::Services::Saves::ISaveManager, Tavrin::Services::Saves::PrefsSaveManager>().NonLazy();
    c.FinishInstall();
  }

  // The score, configured with `configured`, and a label showing it; both created at once.
  void Build(std::int32_t configured = 0, std::optional<std::string> saved = {}) {
    // The stored text has to be there before the first frame, which is when the score reads it.
    // Without `saved` the key stays absent and the total becomes 0.
    if (saved) store.values["ScoreAmount"] = *saved;
    auto& go = world.CreateObject("Score");
    // The object stays inactive until its amount, label and listener are in place, so activation
    // already finds the configured value to show.
    go.SetActive(false);
    score = &go.AddComponent<Score>();
    engine::Value fields = engine::Value::Map{};
    fields["_amount"] = configured;
    testing_support::ComponentRefs refs;
    engine::ReadFields(engine::TypeInfoOf<Score>(), score, fields, refs);
    auto& labelObject = world.CreateObject("Score label", &go.transform());
    label = &labelObject.AddComponent<engine::TextLabel>();
    labelObject.AddComponent<ScoreVisualizer>().SetScore(score);
    score->Modified.Subscribe(std::function<void(Score&)>([this](Score& s) { modified.push_back(s.Amount()); }));
    go.SetActive(true);
  }

  testing_support::TestWorld world;
  testing_support::MemoryStore store;
  engine::di::SignalBus* bus = nullptr;
  Score* score = nullptr;
  engine::TextLabel* label = nullptr;
  // Totals in the order Modified reported them; a change that raises nothing leaves no entry.
  std::vector<std::int32_t> modified;
};

TEST_F(ScoreFixture, TheLabelShowsTheConfiguredValueAtCreationThenTheSavedTotalBeforeTheFirstFrame) {
  Build(25);
  EXPECT_EQ(label->Text(), "25");
  EXPECT_FALSE(score->IsInitialized());
  world.Frame();
  EXPECT_EQ(label->Text(), "0");  // a fresh install
  EXPECT_TRUE(score->IsInitialized());
  // Showing 25 at creation raised nothing; loading the total raised Modified once.
  EXPECT_EQ(modified, (std::vector<std::int32_t>{0}));
}

// What the enemies send: 1 for a body hit, 2 for a headshot, times the level's list index
// plus one; a level placed in the scene (index -1) gives 0, which changes nothing.
TEST_F(ScoreFixture, EveryNonZeroAmountChangesTheTotalAndRaisesModifiedAndZeroDoesNothing) {
  Build(0, "120");
  world.Frame();
  // Drops the 120 that loading reported, so the list holds the broadcast changes alone.
  modified.clear();
  for (std::int32_t amount : {1, 10, 0, 2, 3, -20}) bus->Broadcast(AddScoreSignal(amount));
  // From 120: +1 is 121, +10 is 131, 0 leaves no entry, +2 is 133, +3 is 136, -20 is 116.
  EXPECT_EQ(modified, (std::vector<std::int32_t>{121, 131, 133, 136, 116}));
  EXPECT_EQ(label->Text(), "116");
  // 116 - 200 = -84: the total has no floor at zero.
  score->Modify(-200);
  EXPECT_EQ(label->Text(), "-84");
  EXPECT_EQ(store.values["ScoreAmount"], "120");  // saved only on a win
}

// A total at either 32-bit limit stays there: one more win never turns progress backwards.
TEST_F(ScoreFixture, TheTotalSaturatesAtBothLimitsAndIsSavedThere) {
  // Stored text, change, expected text. In the last row 2147483640 + 100 would pass the upper
  // limit by 93, so the total stops at 2147483647.
  for (const auto& [saved, delta, expected] :
       {std::tuple{"2147483647", 5, "2147483647"}, std::tuple{"-2147483648", -1, "-2147483648"},
        std::tuple{"2147483640", 100, "2147483647"}}) {
    SCOPED_TRACE(saved);
    // The previous pass's score must go before Build replaces the pointer, or two scores would
    // answer the same signals and write the same key.
    if (score) {
      world.Destroy(score->gameObject());
      world.Frame();
    }
    modified.clear();
    Build(0, std::string(saved));
    world.Frame();
    bus->Broadcast(AddScoreSignal(delta));
    bus->Broadcast<WinSignal>();
    world.Frame();
    EXPECT_EQ(label->Text(), expected);
    EXPECT_EQ(store.values["ScoreAmount"], expected);
  }
}

TEST_F(ScoreFixture, AWinSavesTheTotalOnTheNextTurnWithPointsAddedInTheSameTurn) {
  Build();
  world.Frame();
  testing_support::LogCapture log;
  bus->Broadcast(AddScoreSignal(4));
  bus->Broadcast<WinSignal>();
  // These points arrive after the win but before the save runs. The save reads the total when it
  // runs, so it stores 4 + 6 = 10, not 4.
  bus->Broadcast(AddScoreSignal(6));
  EXPECT_FALSE(store.HasKey("ScoreAmount"));
  world.Frame();
  EXPECT_EQ(store.values["ScoreAmount"], "10");
  EXPECT_TRUE(log.Contains("Score: 10"));
}

TEST_F(ScoreFixture, ADataResetDeletesTheSavedTotalAndShowsZero) {
  Build(0, "75");
  world.Frame();
  EXPECT_EQ(label->Text(), "75");
  bus->Broadcast<ResetDataSignal>();
  // No frame has passed since the broadcast: the reset deletes the key and zeroes the total within
  // the call.
  EXPECT_FALSE(store.HasKey("ScoreAmount"));
  EXPECT_EQ(score->Amount(), 0);
  EXPECT_EQ(label->Text(), "0");
  EXPECT_EQ(modified, (std::vector<std::int32_t>{75, 0}));
}

TEST_F(ScoreFixture, ASaveDueAfterTheScoreIsGoneIsDropped) {
  Build();
  world.Frame();
  bus->Broadcast(AddScoreSignal(3));
  bus->Broadcast<WinSignal>();
  // Destroyed at once, while the save is still pending, so the next frame reaches the save with no
  // score left to read.
  world.DestroyImmediate(score->gameObject());
  world.Frame();
  EXPECT_FALSE(store.HasKey("ScoreAmount"));
}

}  // namespace
