/*
 * Drives a LevelManager through its signals in a small in-memory world and checks which level it
 * loads, when, and what it saves. The LevelFlow fixture installs the signal bus and store, Build
 * configures and switches on the manager, and the tests then broadcast signals or tap keys and
 * step frames. A Watcher on the bus records the signals, so most expectations compare the whole
 * history of loaded indexes rather than just the last one. A load asked for by a signal is carried
 * out in a later frame, so the number of frames stepped between a request and its check matters.
 */
#include "game/level/LevelManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "engine/core/GameObject.h"
#include "engine/core/MathUtil.h"
#include "engine/di/Context.h"
#include "engine/platform/PreferenceStore.h"
#include "framework/saves/PrefsSaveManager.h"
#include "engine/core/Contact.h"
#include "engine/physics/Collider.h"
#include "game/enemies/EnemiesRegistration.h"
#include "game/enemies/Enemy.h"
#include "game/level/Level.h"
#include "game/weapons/Bullet.h"
#include "game/weapons/WeaponsRegistration.h"
#include "game/level/LevelRegistration.h"
#include "game/level/LevelVisualizer.h"
#include "engine/ui/Graphic.h"
#include "game/movement/MovementRegistration.h"
#include "game/movement/Player.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace TavrinDemo::Signals::Common;
using testing_support::MemoryStore;
using Refs = testing_support::ComponentRefs;
using State = LevelManager::LevelState;

// Every signal, by name, in the order the bus delivered them.
struct Watcher {
  std::vector<std::string> seen;
  // The indexes of LevelLoaded alone, restarts included: playing entry 1 and restarting it once
  // gives {1, 1}.
  std::vector<std::int32_t> loaded;
  void OnAny(const Tavrin::Signals::ILoggableSignal& s) {
    // The handler is subscribed to the interface, so the concrete type has to be found by casting.
    // Signals with no branch here, such as a win or a loss, leave no trace in `seen`.
    if (dynamic_cast<const OpenPrivacyScreenSignal*>(&s)) seen.push_back("OpenPrivacyScreen");
    if (auto* e = dynamic_cast<const EnterGameSignal*>(&s))
      seen.push_back(e->Source() == CallSource::Default ? "EnterGame" : "EnterGame(Restart)");
    if (auto* l = dynamic_cast<const LevelLoadedSignal*>(&s)) {
      seen.push_back("LevelLoaded " + std::to_string(l->Index()));
      loaded.push_back(l->Index());
    }
  }
};

// Holds one world, store and bus per test. The constructor opens the installation and Build closes
// it, so a test must call Build before it steps frames or broadcasts. The flags `withCounter` and
// `withEnemies` and any saved count take effect inside Build and have to be chosen before it.
class LevelFlow : public ::testing::Test {
 public:
  LevelFlow() {
    RegisterLevelTypes();
    RegisterMovementTypes();
    engine::RegisterPhysicsComponents();
    RegisterWeaponsTypes();
    RegisterEnemiesTypes();
    auto& c = world.AddSystem<engine::di::Context>(world).container();
    c.BeginInstall();
    bus = &c.InstallSignalBus();
    c.DeclareSignalWithInterfaces<EnterGameSignal>();
    c.DeclareSignalWithInterfaces<LostSignal>();
    c.DeclareSignalWithInterfaces<WinSignal>();
    c.DeclareSignalWithInterfaces<OpenPrivacyScreenSignal>();
    c.DeclareSignalWithInterfaces<LevelLoadedSignal>();
    c.DeclareSignalWithInterfaces<LevelStartSignal>();
    c.DeclareSignalWithInterfaces<ResetDataSignal>();
    c.DeclareSignalWithInterfaces<AddScoreSignal>();
    c.DeclareSignalWithInterfaces<EnemyDiedSignal>();
    // Binding the fixture's own store lets a test plant saved values and read back what the
    // manager wrote, without touching real preferences.
    c.BindInstance<engine::PreferenceStore>(store);
    c.Bind<Tavrin::Services::Saves::ISaveManager, Tavrin::Services::Saves::PrefsSaveManager>().NonLazy();
    bus->Subscribe<Tavrin::Signals::ILoggableSignal>(&watcher, &Watcher::OnAny);
    bus->Subscribe<AddScoreSignal>(this, &LevelFlow::OnScore);
    container = &c;  // installing finishes once the manager exists (Build), as in a scene
  }

  // A manager with `n` level templates, configured as a scene would configure it.
  LevelManager& Build(int n, int skip, std::optional<int> saved = {}, bool placedLevel = false) {
    // Written as text before the manager is switched on, because start-up picks the first level
    // from this count. Without `saved` the key stays absent, as on a fresh install.
    if (saved) store.values["LevelsCompleted"] = std::to_string(*saved);
    auto& playerTemplate = world.CreateTemplate("Runner");
    refs.byName["player"] = &playerTemplate.AddComponent<Player>();
    engine::Value::Array levels;
    for (int i = 0; i < n; ++i) {
      auto& t = world.CreateTemplate("Level " + std::to_string(i));
      // Each template gets its own place, 10 units apart, so a test can tell that a copy stands
      // where its template does: entry 1 is at x = 10.
      t.transform().SetPosition({10.0f * static_cast<float>(i), 0, 0});
      const std::string name = "level" + std::to_string(i);
      // The configuration holds only names. ReadFields looks them up in `refs`, so the name stored
      // here and the one added to `levels` must be the same.
      refs.byName[name] = &t.AddComponent<Level>();
      levels.emplace_back(name);
      if (withEnemies) AddEnemy(t, true);
    }
    engine::Value config = engine::Value::Map{};
    config["_levels"] = levels;
    config["_levelsToSkipAfterLoop"] = skip;
    config["playerTemplate"] = "player";
    if (placedLevel) {
      auto& placedObject = world.CreateObject("Placed level");
      placedObject.SetActive(false);  // switched on with the scene, after installing
      refs.byName["placed"] = placed = &placedObject.AddComponent<Level>();
      config["_currentLevel"] = "placed";
      if (withEnemies) AddEnemy(placedObject, false);
    }
    auto& go = world.CreateObject("Level Manager");
    // Kept inactive while its fields are read, it is bound and the installation finishes.
    // Switching it on earlier would start it without its level list or its signal bus.
    go.SetActive(false);
    auto& m = go.AddComponent<LevelManager>();
    engine::ReadFields(engine::TypeInfoOf<LevelManager>(), &m, config, refs);
    container->BindInstance<LevelManager>(m).NonLazy();
    container->FinishInstall();
    // The placed level goes live before the manager, so it is already active when the manager
    // starts and takes it as the current level.
    if (placed) placed->gameObject().SetActive(true);
    if (withCounter) {
      // A child of the manager's object, which is still inactive here, so the label and its
      // visualizer come alive together with the manager.
      auto& counter = world.CreateObject("Level counter", &go.transform());
      counterLabel = &counter.AddComponent<engine::TextLabel>();
      counter.AddComponent<LevelVisualizer>();
    }
    go.SetActive(true);
    manager = &m;
    return m;
  }

  // An enemy with a head inside a level (a template's, or one placed in the scene).
  void AddEnemy(engine::GameObject& level, bool inTemplate) {
    // Enemy and head must be of the same kind as their parent: template objects under a template,
    // so that they come along when the level is copied, and scene objects under a placed level.
    auto& e = inTemplate ? world.CreateTemplate("Enemy", &level.transform()) : world.CreateObject("Enemy", &level.transform());
    auto& head = inTemplate ? world.CreateTemplate("Head", &e.transform()) : world.CreateObject("Head", &e.transform());
    e.AddComponent<engine::CapsuleCollider>();
    auto& enemy = e.AddComponent<Enemy>();
    // The head has a collider of its own, apart from the body's capsule. Which of the two a
    // contact names is what makes a hit a headshot.
    enemy.SetHeadCollider(&head.AddComponent<engine::SphereCollider>());
  }

  // Points the live level's enemy gives for one hit, as the score hears them.
  std::int32_t PointsForHit(bool headshot) {
    // Looks in the live level, not the template, so the points depend on the level being played
    // now. It needs a level in the scene, hence the frames stepped before the first call.
    Enemy* enemy = manager->CurrentLevel()->gameObject().GetComponentInChildren<Enemy>();
    if (!enemy) throw std::runtime_error("the live level has no enemy");
    // The tests hit the same enemy twice in a row, body then head, so each call begins from a
    // reset enemy.
    enemy->ResetOnLevelStart();
    auto& shot = world.CreateObject("Bullet");
    shot.AddComponent<Bullet>().Init(nullptr, 1);
    engine::Collision c;
    c.gameObject = &shot;
    engine::Collider* struck = headshot ? enemy->HeadCollider() : enemy->GetComponent<engine::Collider>();
    // No physics step is run: the collision is built by hand and passed straight to the enemy,
    // with the struck collider as the contact's third entry.
    c.contacts.push_back({{}, {}, struck, nullptr, 0});
    const std::size_t before = scores.size();
    enemy->OnCollisionEnter(c);
    world.DestroyImmediate(shot);
    // Exactly one new score signal must have arrived, otherwise the result is -100. That keeps
    // "scored 0 points", which a placed level's enemy does, apart from "no signal was sent".
    return scores.size() == before + 1 ? scores.back() : -100;
  }
  void OnScore(const AddScoreSignal& s) { scores.push_back(s.Amount()); }

  std::string LiveLevelName() const { return manager->CurrentLevel() ? manager->CurrentLevel()->gameObject().Name() : "none"; }

  testing_support::TestWorld world;
  MemoryStore store;
  engine::di::SignalBus* bus = nullptr;
  engine::di::Container* container = nullptr;
  bool withCounter = false;
  bool withEnemies = false;
  std::vector<std::int32_t> scores;
  engine::TextLabel* counterLabel = nullptr;
  Watcher watcher;
  Refs refs;
  LevelManager* manager = nullptr;
  // Stays null unless Build is asked for a placed level; Build itself tests it to decide whether
  // there is one to switch on.
  Level* placed = nullptr;
};

TEST_F(LevelFlow, AFreshInstallAsksForConsentCreatesThePlayerAndPlaysEntryZeroOneFrameLater) {
  auto& m = Build(3, 1);
  // This frame covers start-up only: the consent request, the enter-game signal and the runner.
  // The level follows in the next frame, which is why the two are stepped and checked separately.
  world.Frame();
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"OpenPrivacyScreen", "EnterGame"}));
  ASSERT_NE(m.Player(), nullptr);
  EXPECT_FALSE(m.Player()->gameObject().IsTemplate());
  EXPECT_EQ(m.Player()->transform().Position(), glm::vec3(0));
  // Compares the angle between the two rotations with a small tolerance, since exact equality of
  // quaternions could fail on rounding alone.
  EXPECT_LT(engine::Angle(m.Player()->transform().Rotation(), engine::QuatFromEuler({0, 90, 0})), 1e-3f);
  EXPECT_EQ(m.State(), State::None);  // the load waits for its frame
  EXPECT_TRUE(watcher.loaded.empty());

  world.Frame();
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(m.State(), State::InPlay);
  EXPECT_EQ(m.CurrentLevelIndex(), 0);
  EXPECT_EQ(m.LevelsCompleted(), 0);
  ASSERT_NE(m.CurrentLevel(), nullptr);
  EXPECT_FALSE(m.CurrentLevel()->gameObject().IsTemplate());  // a copy, not the template
  EXPECT_EQ(LiveLevelName(), "Level 0");

  // The run starts on the play button's signal.
  bus->Broadcast<LevelStartSignal>();
  // Build gives the runner's template no field values, so 15 is the speed Player has without any
  // configuration.
  EXPECT_EQ(m.Player()->CurrentSpeed(), 15.0f);
}

// Start-up with a saved count: which entry is played.
TEST(LevelIndex, LoopsOverTheLaterPartOfTheListOnceItHasBeenPlayed) {
  struct Case {
    int levels, skip, completed, expected;
  };
  // While `completed` is below `levels` it is the index itself. After that the index is skip +
  // (completed - levels) % (levels - skip): for 10 levels, skip 3 and 16 completed, 3 + 6 % 7 = 9,
  // and one more win gives 3 + 7 % 7 = 3. With 3 levels and skip 2 the loop has a single entry, so
  // 7 completed gives 2.
  const Case cases[] = {
      {3, 1, 0, 0},   {3, 1, 1, 1},   {3, 1, 2, 2},   {3, 1, 3, 1}, {3, 1, 4, 2}, {3, 1, 5, 1}, {3, 1, 6, 2}, {10, 3, 9, 9},
      {10, 3, 10, 3}, {10, 3, 16, 9}, {10, 3, 17, 3}, {3, 0, 3, 0}, {3, 0, 5, 2}, {3, 2, 7, 2}, {1, 0, 4, 0},
  };
  for (const Case& c : cases) {
    // A test fixture is abstract until TestBody exists. The empty body lets the loop create a
    // fixture by hand, so each case starts with a fresh world and store.
    struct Flow : LevelFlow {
      void TestBody() override {}
    } flow;
    auto& m = flow.Build(c.levels, c.skip, c.completed);
    flow.world.Frames(2);
    EXPECT_EQ(flow.watcher.loaded, (std::vector<std::int32_t>{c.expected}))
        << c.levels << " levels, skip " << c.skip << ", " << c.completed << " completed";
    // Loading does not change the count, so asking again gives the index that was just played.
    EXPECT_EQ(m.CalculateLevelIndex(), c.expected);
  }
}

// A saved count at the 32-bit limit stays there after a win (progress never goes backwards);
// a negative one is said once with the store and the key, and play starts at the first level.
TEST(LevelIndex, ASavedCountAtTheLimitNeverWrapsAndANegativeOneStartsAtTheFirstLevel) {
  struct Case {
    int saved;
    std::int32_t loaded, afterWin;
    // Null where no message is expected.
    const char* said;
  };
  // At the limit, 2147483644 % 2 is 0, so entry 1 is loaded, and the win leaves the count where it
  // is instead of overflowing. The count of -4 is treated as 0: entry 0 is loaded and the first
  // win saves 1, not -3.
  const Case cases[] = {
      {2147483647, 1 + (2147483647 - 3) % 2, 2147483647, nullptr},
      {-4, 0, 1, "the preference store: saved value 'LevelsCompleted' is -4, expected a count from 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    struct Flow : LevelFlow {
      void TestBody() override {}
    } flow;
    // Capturing has to begin before Build, or a message written during start-up would be missed.
    testing_support::LogCapture log;
    auto& m = flow.Build(3, 1, c.saved);
    flow.world.Frames(2);
    EXPECT_EQ(flow.watcher.loaded, (std::vector<std::int32_t>{c.loaded}));
    // A bad saved value is reported as a matter of the store, not as a mistake in the level list's
    // configuration.
    EXPECT_FALSE(log.Contains("configuration error"));
    if (c.said) {
      EXPECT_TRUE(log.Contains(c.said));
    }
    flow.bus->Broadcast<WinSignal>();
    EXPECT_EQ(m.LevelsCompleted(), c.afterWin);
    EXPECT_EQ(flow.store.values["LevelsCompleted"], std::to_string(c.afterWin));
  }
}

TEST_F(LevelFlow, AWinIsCountedAndSavedAndTheNextEnterGameLoadsTheNextLevel) {
  auto& m = Build(3, 1);
  world.Frames(2);
  Level* first = m.CurrentLevel();
  // Begun only after start-up, so that the exact comparison of lines below sees nothing but what
  // the win writes.
  testing_support::LogCapture log;
  bus->Broadcast<WinSignal>();
  EXPECT_EQ(m.State(), State::Won);
  EXPECT_EQ(m.LevelsCompleted(), 1);
  EXPECT_EQ(store.values["LevelsCompleted"], "1");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Levels Completed: 1"}));
  world.Frames(3);
  EXPECT_EQ(LiveLevelName(), "Level 0");  // nothing moves before the next enter-game signal

  // A handle turns null once its object is destroyed, while the raw pointer `first` would dangle
  // and could not be tested.
  engine::Handle<Level> old(first);
  bus->Broadcast<EnterGameSignal>();
  world.Frame();
  EXPECT_TRUE(old.IsNull());  // the played copy is gone
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(LiveLevelName(), "Level 1");
  EXPECT_EQ(m.CurrentLevel()->transform().Position(), glm::vec3(10, 0, 0));  // at the template's own place
  EXPECT_EQ(m.State(), State::InPlay);
}

TEST_F(LevelFlow, TwoWinsBeforeTheNextLoadCountTwoLevels) {
  auto& m = Build(4, 1);
  world.Frames(2);
  // The manager is already in the Won state at the second signal and still counts it. The next
  // load then goes by the count, to entry 2, and entry 1 is never played.
  bus->Broadcast<WinSignal>();
  bus->Broadcast<WinSignal>();
  EXPECT_EQ(m.LevelsCompleted(), 2);
  EXPECT_EQ(store.values["LevelsCompleted"], "2");
  bus->Broadcast<EnterGameSignal>();
  world.Frame();
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{0, 2}));
}

TEST_F(LevelFlow, EnterGameAfterALossOrWhileInPlayRestartsTheSameLevel) {
  auto& m = Build(3, 1, 1);
  world.Frames(2);
  Level* level = m.CurrentLevel();
  bus->Broadcast<LevelStartSignal>();
  bus->Broadcast<LostSignal>();
  EXPECT_EQ(m.State(), State::Lost);
  bus->Broadcast(EnterGameSignal(CallSource::Restart));
  EXPECT_EQ(m.State(), State::Lost);  // until the restart's frame
  world.Frame();
  EXPECT_EQ(m.CurrentLevel(), level);  // reused, not copied again
  EXPECT_EQ(m.State(), State::InPlay);
  EXPECT_EQ(m.Player()->CurrentSpeed(), 0.0f);  // the player was reset
  // A restart announces the level again with the same index, although the level object is reused.
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{1, 1}));

  // The R key while in play does the same.
  world.input().TapKey(engine::Key::R);
  world.Frame();
  // The key needs one frame more than a broadcast: the first frame reads it and asks for the
  // restart, the second carries the restart out.
  world.Frame();
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{1, 1, 1}));
  EXPECT_EQ(m.CurrentLevel(), level);
  EXPECT_EQ(m.LevelsCompleted(), 1);
}

TEST_F(LevelFlow, ALevelPlacedInTheSceneStartsAtOnceWithIndexMinusOne) {
  // The saved count of 5 has no say in what is played first here, because the placed level takes
  // precedence. It matters again after the win.
  auto& m = Build(3, 1, 5, true);
  world.Frame();
  // Started inside the manager's enter-game handler, which runs before the interface's handlers.
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"OpenPrivacyScreen", "LevelLoaded -1", "EnterGame"}));
  EXPECT_EQ(m.State(), State::InPlay);
  EXPECT_EQ(m.CurrentLevelIndex(), -1);
  EXPECT_EQ(m.CurrentLevel(), placed);

  // A restart keeps -1.
  bus->Broadcast<EnterGameSignal>();
  world.Frame();
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{-1, -1}));

  // Winning it counts, and the next level follows the new count: 6 of 3 with skip 1 is entry 2.
  engine::Handle<Level> placedHandle(placed);
  bus->Broadcast<WinSignal>();
  EXPECT_EQ(m.LevelsCompleted(), 6);
  bus->Broadcast<EnterGameSignal>();
  world.Frame();
  // By the loop rule, 1 + (6 - 3) % 2 = 2.
  EXPECT_EQ(watcher.loaded.back(), 2);
  // A placed level is removed when the next one loads, just as a copied one is.
  EXPECT_TRUE(placedHandle.IsNull());
}

TEST_F(LevelFlow, AnEnemyScoresOneForTheBodyAndTwoForTheHeadTimesItsLevelsPlaceInTheList) {
  // The base points, 1 for the body and 2 for the head, are multiplied by index + 1. Entry 0
  // therefore gives 1 and 2, and entry 1 gives 2 and 4.
  withEnemies = true;
  Build(2, 1);
  world.Frames(2);
  ASSERT_EQ(manager->CurrentLevelIndex(), 0);
  EXPECT_EQ(PointsForHit(false), 1);
  EXPECT_EQ(PointsForHit(true), 2);
  bus->Broadcast<WinSignal>();
  bus->Broadcast<EnterGameSignal>();
  world.Frames(2);
  ASSERT_EQ(manager->CurrentLevelIndex(), 1);
  EXPECT_EQ(PointsForHit(false), 2);
  EXPECT_EQ(PointsForHit(true), 4);
}

TEST_F(LevelFlow, AnEnemyOfALevelPlacedInTheSceneScoresNothing) {
  withEnemies = true;
  Build(2, 1, {}, true);
  // One frame is enough, as a placed level does not wait for a load.
  world.Frame();
  ASSERT_EQ(manager->CurrentLevelIndex(), -1);
  // Index -1 makes the factor -1 + 1 = 0. The score signal is still sent, with an amount of 0;
  // silence would show up as -100.
  EXPECT_EQ(PointsForHit(false), 0);
  EXPECT_EQ(PointsForHit(true), 0);
}

TEST_F(LevelFlow, ADataResetForgetsProgressAndConsentAndLoadsEntryZero) {
  auto& m = Build(3, 1, 2);
  store.values["playerAgreeWithTerm"] = "true";
  store.values["ScoreAmount"] = "40";
  world.Frames(2);
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{2}));
  bus->Broadcast<ResetDataSignal>();
  // The keys and the count are cleared during the broadcast itself; only the load of entry 0 waits
  // for a frame.
  EXPECT_FALSE(store.HasKey("LevelsCompleted"));
  EXPECT_FALSE(store.HasKey("playerAgreeWithTerm"));
  EXPECT_TRUE(store.HasKey("ScoreAmount"));  // the score resets itself
  EXPECT_EQ(m.LevelsCompleted(), 0);
  world.Frame();
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{2, 0}));
  EXPECT_EQ(LiveLevelName(), "Level 0");
  EXPECT_EQ(m.State(), State::InPlay);
}

TEST_F(LevelFlow, AnEmptyLevelListIsAConfigurationErrorAndNothingIsLoaded) {
  testing_support::LogCapture log;
  auto& m = Build(0, 0);
  world.Frames(3);
  EXPECT_TRUE(log.Contains("configuration error"));
  EXPECT_TRUE(log.Contains("empty level list"));
  EXPECT_EQ(m.State(), State::None);
  EXPECT_TRUE(watcher.loaded.empty());
  // An empty list stops the load but not the rest of start-up: the runner is still created.
  EXPECT_NE(m.Player(), nullptr);
  bus->Broadcast<ResetDataSignal>();  // the reset's load of entry 0 is refused the same way
  world.Frames(2);
  EXPECT_TRUE(watcher.loaded.empty());
}

TEST_F(LevelFlow, ASkipCountOutOfRangeStopsTheLoopAndKeepsTheCurrentLevel) {
  // Skipping 3 of 3 levels leaves nothing to loop over, and the remainder would be taken by 3 - 3
  // = 0. With 2 completed the index still lies inside the list, so the skip count does no harm
  // until the next win.
  auto& m = Build(3, 3, 2);
  world.Frames(2);
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{2}));  // still inside the list
  testing_support::LogCapture log;
  bus->Broadcast<WinSignal>();
  bus->Broadcast<EnterGameSignal>();
  world.Frames(2);
  EXPECT_TRUE(log.Contains("configuration error"));
  EXPECT_TRUE(log.Contains("_levelsToSkipAfterLoop = 3"));
  // The refused load leaves everything as it was: the state stays Won, the old level stays in the
  // scene and no LevelLoaded is sent.
  EXPECT_EQ(m.State(), State::Won);
  EXPECT_EQ(LiveLevelName(), "Level 2");
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(m.CalculateLevelIndex(), LevelManager::kNoLevel);
}

TEST_F(LevelFlow, ADirectLoadOutsideTheListChangesNothing) {
  auto& m = Build(3, 1);
  world.Frames(2);
  testing_support::LogCapture log;
  // For a list of 3 the last valid index is 2, so 3 is the first one past the end.
  m.StartRoutine(m.LoadLevelRoutine(3));
  m.StartRoutine(m.LoadLevelRoutine(-2));
  world.Frames(2);
  EXPECT_TRUE(log.Contains("was asked for level 3 of a list of 3"));
  EXPECT_EQ(LiveLevelName(), "Level 0");
  EXPECT_EQ(m.CurrentLevelIndex(), 0);
  // A valid direct load (the testers' level tools) works.
  m.StartRoutine(m.LoadLevelRoutine(2));
  world.Frame();
  EXPECT_EQ(LiveLevelName(), "Level 2");
  // Neither refused request appears in the history, and the direct load reaches entry 2 with no
  // win counted.
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{0, 2}));
}

}  // namespace

namespace {

TEST_F(LevelFlow, TheLevelCounterShowsTheCompletedLevelsForEveryLoadAndRestart) {
  withCounter = true;
  Build(2, 0);
  world.Frames(2);
  EXPECT_EQ(counterLabel->Text(), "LEVEL 0");  // the first level after a fresh install
  // With 2 levels and skip 0 the wins lead to entries 1, 0 and 1. After the third win the entry is
  // 1 while the count is 3, so the label shows which of the two it follows.
  for (int won = 1; won <= 3; ++won) {
    bus->Broadcast<WinSignal>();
    bus->Broadcast<EnterGameSignal>();
    world.Frame();
  }
  EXPECT_EQ(watcher.loaded, (std::vector<std::int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(counterLabel->Text(), "LEVEL 3");  // the count, not the list entry
  bus->Broadcast<LostSignal>();
  bus->Broadcast<EnterGameSignal>();
  world.Frame();
  EXPECT_EQ(counterLabel->Text(), "LEVEL 3");
}

// Copies of level templates alive in the scene.
int LiveLevelCopies(const engine::World& world) {
  int n = 0;
  // Objects already marked for destruction are left out, since they may still be listed among the
  // roots until they are removed.
  for (engine::GameObject* root : world.RootObjects())
    if (root->GetComponent<Level>() && !root->IsBeingDestroyed()) ++n;
  return n;
}

}  // namespace

// Whatever asks for a load or a restart while a load waits for its frame, one level is in
// the scene afterwards, and it is the one asked for last.
TEST(LevelFlowRequests, RequestsArrivingWhileALoadWaitsLeaveOneLevelInTheScene) {
  struct Case {
    const char* what;
    std::function<void(LevelFlow&)> request;
    // The full history, so a request that was replaced must leave no entry: a win, enter-game and
    // then a reset gives {0, 0}, with no 1 in between.
    std::vector<std::int32_t> loaded;
    const char* live;
  };
  const std::vector<Case> cases{
      {"a second enter-game in the start-up frame",
       [](LevelFlow& f) {
         // Start-up has just asked for entry 0 and that load is still waiting, so the broadcast
         // below makes a second request for the same level.
         f.world.Frame();
         f.bus->Broadcast<EnterGameSignal>();
       },
       {0},
       "Level 0"},
      {"the R key in the first frame",
       [](LevelFlow& f) {
         // Tapped before any frame has run, so the key and the start-up both ask for a level in
         // the same frame.
         f.world.input().TapKey(engine::Key::R);
         f.world.Frame();
       },
       {0},
       "Level 0"},
      {"the next button together with a data reset",
       [](LevelFlow& f) {
         f.world.Frames(2);
         f.bus->Broadcast<WinSignal>();
         f.bus->Broadcast<EnterGameSignal>();
         f.bus->Broadcast<ResetDataSignal>();
       },
       {0, 0},
       "Level 0"},
      {"a data reset, then the R key before its frame",
       [](LevelFlow& f) {
         // The reset sets the count to 0 at once, so the enter-game after it also leads to entry
         // 0, even though a win came first.
         f.world.Frames(2);
         f.bus->Broadcast<WinSignal>();
         f.bus->Broadcast<ResetDataSignal>();
         f.bus->Broadcast<EnterGameSignal>();
       },
       {0, 0},
       "Level 0"},
      {"a restart, then the next level before its frame",
       [](LevelFlow& f) {
         f.world.Frames(2);
         f.bus->Broadcast<EnterGameSignal>();  // in play: restart
         f.bus->Broadcast<WinSignal>();
         f.bus->Broadcast<EnterGameSignal>();  // won: the next level replaces the restart
       },
       {0, 1},
       "Level 1"},
  };
  for (const Case& c : cases) {
    struct Flow : LevelFlow {
      void TestBody() override {}
    } f;
    f.Build(3, 1);
    c.request(f);
    // Enough frames for each waiting request to run out. A replaced load that still ran would show
    // up as a second copy or as an extra entry in `loaded`.
    f.world.Frames(3);
    EXPECT_EQ(LiveLevelCopies(f.world), 1) << c.what;
    EXPECT_EQ(f.watcher.loaded, c.loaded) << c.what;
    EXPECT_EQ(f.LiveLevelName(), c.live) << c.what;
    EXPECT_EQ(f.manager->State(), State::InPlay) << c.what;
  }
}
