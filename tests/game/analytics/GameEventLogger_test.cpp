/*
 * Drives the analytics logger with the game's own signals and compares the exact events it sends.
 * The fixture builds a level manager, a player with a gun and the logger, binds them in a
 * container and lets the level start; tests then broadcast start, kill, win, loss and restart
 * signals. A recorder stands behind the analytics interface and turns each event into one line of
 * text, so names, parameter order, types and values are compared together. Time is simulated by
 * stepping frames, which makes the played seconds predictable.
 */
#include "game/analytics/GameEventLogger.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/di/Context.h"
#include "framework/analytics/AnalyticsParameterExtensions.h"
#include "framework/analytics/IAnalyticsManager.h"
#include "framework/saves/PrefsSaveManager.h"
#include "game/analytics/GameAnalyticsRegistration.h"
#include "tests/game/support/GameFixture.h"

namespace {

using namespace TavrinDemo::Signals::Common;
using Tavrin::Services::Analytics::AnalyticsParameter;

// Every event as "name(param=kind:value, ...)", its parameters converted as the client would.
struct Recorder : Tavrin::Services::Analytics::IAnalyticsManager {
  std::vector<std::string> events;
  // Parameters go through the real conversion first, so the text shows the type the backend would
  // receive: an int appears as int64, for example. A double is recorded by kind only, without its
  // value.
  void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) override {
    std::string e = name + "(";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const auto p = Tavrin::Services::Analytics::Backend::AnalyticsParameterExtensions::ToBackendParameter(parameters[i]);
      e += (i ? ", " : "") + p.name + "=";
      if (auto* s = std::get_if<std::string>(&p.value)) e += "string:" + *s;
      if (auto* n = std::get_if<std::int64_t>(&p.value)) e += "int64:" + std::to_string(*n);
      if (std::holds_alternative<double>(p.value)) e += "double";
    }
    events.push_back(e + ")");
  }
  void SetProperty(const std::string&, const std::string&) override {}
};

class GameEvents : public ::testing::Test {
 protected:
  // Runs before any test body, so the types are registered by the time Start() adds components and
  // reads their fields.
  GameEvents() { RegisterGameAnalyticsTypes(); }

  // The container as the scene's installers fill it, with this scene's level manager.
  void Install(LevelManager& levelManager) {
    // Bindings and signal declarations belong between BeginInstall() and FinishInstall(). The
    // level manager is passed in because it must already exist as an object to be bound as an
    // instance.
    auto& c = world.AddSystem<engine::di::Context>(world).container();
    c.BeginInstall();
    c.BindInstance<engine::di::SignalBus>(world.bus);
    c.DeclareSignalWithInterfaces<OpenPrivacyScreenSignal>();
    c.DeclareSignalWithInterfaces<LevelLoadedSignal>();
    c.DeclareSignalWithInterfaces<LevelStartSignal>();
    c.DeclareSignalWithInterfaces<ResetDataSignal>();
    c.DeclareSignalWithInterfaces<EnemyDiedSignal>();
    c.BindInstance<engine::PreferenceStore>(store);
    c.Bind<Tavrin::Services::Saves::ISaveManager, Tavrin::Services::Saves::PrefsSaveManager>().NonLazy();
    c.BindInstance<Tavrin::Services::Analytics::IAnalyticsManager>(analytics);
    c.BindInstance<LevelManager>(levelManager);
    c.FinishInstall();
  }

  // A level manager with `levels` templates (or a level placed in the scene), the logger, and
  // the player holding `gun` once the level is in.
  void Start(int levels, std::optional<int> completed, bool placed = false, const std::string& gun = "Desert EAGLE") {
    // Without a value the key stays absent from the store, which is different from storing 0. It
    // is written before the container creates the save manager that reads the store.
    if (completed) store.values["LevelsCompleted"] = std::to_string(*completed);
    testing_support::ComponentRefs refs;
    auto& runner = world.CreateTemplate("Runner");
    refs.byName["player"] = &runner.AddComponent<Player>();
    auto& socket = world.CreateTemplate("Right hand", &runner.transform());
    auto& rig = world.CreateTemplate("Handgun rig", &runner.transform()).AddComponent<GunStanceRigger>();
    auto& switcher = runner.AddComponent<WeaponSwitcher>();
    // Only the handgun rig is supplied; the other rig slots stay null, so the guns used in these
    // tests have to be handguns.
    switcher.SetRigs(&rig, nullptr, nullptr, nullptr, nullptr);
    switcher.SetGunPlaces(&socket, nullptr);
    engine::Value::Array list;
    for (int i = 0; i < levels; ++i) {
      const std::string name = "level" + std::to_string(i);
      refs.byName[name] = &world.CreateTemplate("Level " + std::to_string(i)).AddComponent<Level>();
      list.emplace_back(name);
    }
    // The manager's private fields are filled the way scene data would fill them: the config holds
    // names, and refs maps each name to the object made above.
    engine::Value config = engine::Value::Map{};
    config["_levels"] = list;
    config["_levelsToSkipAfterLoop"] = 1;
    config["playerTemplate"] = "player";
    // A level already in the scene takes the place of the templates for the first run; the manager
    // then reports index -1.
    if (placed) {
      refs.byName["placed"] = &world.CreateObject("Placed level").AddComponent<Level>();
      config["_currentLevel"] = "placed";
    }
    auto& m = world.CreateObject("Level Manager");
    // Both objects stay inactive while they are set up. Activating them only after Install() means
    // that the container, bus and bindings exist when their components start.
    m.SetActive(false);
    manager = &m.AddComponent<LevelManager>();
    engine::ReadFields(engine::TypeInfoOf<LevelManager>(), manager, config, refs);
    auto& events = world.CreateObject("Game events");
    events.SetActive(false);
    logger = &events.AddComponent<GameEventLogger>();
    Install(*manager);
    m.SetActive(true);
    events.SetActive(true);
    world.Frames(2);  // start-up, then the level's frame
    // A fatal assertion in a helper leaves only the helper, so the test body would still go on
    // after a failure here.
    ASSERT_NE(manager->Player(), nullptr);
    testing_support::GunSetup setup;
    setup.name = gun;
    // The gun's name feeds the gun_name parameter of the start event, so it has to be in hand
    // before LevelStartSignal.
    manager->Player()->WeaponSwitcher()->SwitchGun(world.GunTemplate(setup));
    // Drop whatever start-up logged, so that tests can compare the whole list.
    analytics.events.clear();
  }

  // Adding 0.5 before the cast rounds to the nearest frame count; a quotient a hair under a whole
  // number would otherwise lose a frame.
  void RunSeconds(double seconds) { world.Frames(static_cast<int>(seconds / testing_support::TestWorld::kStep + 0.5)); }

  testing_support::GameWorld world;
  testing_support::MemoryStore store;
  Recorder analytics;
  LevelManager* manager = nullptr;
  GameEventLogger* logger = nullptr;
};

// The placed level wins over saved progress: two levels are completed, yet the index is -1 and
// each event says tutorial. A win sends the time event first and the level event second. "Desert
// EAGLE" becomes desert_eagle.
TEST_F(GameEvents, TheTutorialNamesEveryEventTutorial) {
  testing_support::LogCapture log;
  Start(3, 2, true);
  ASSERT_EQ(manager->CurrentLevelIndex(), -1);
  world.bus.Broadcast<LevelStartSignal>();
  world.bus.Broadcast<WinSignal>();
  EXPECT_EQ(analytics.events, (std::vector<std::string>{
                                  "level_started(level_name=string:tutorial, gun_name=string:desert_eagle)",
                                  "time_level_won(level_name=string:tutorial, time_played=int64:0)",
                                  "level_won(level_name=string:tutorial)",
                              }));
  EXPECT_TRUE(log.Contains("Level started: tutorial. Current gun name: desert_eagle"));
  EXPECT_TRUE(log.Contains("Log Level Played Event: ---tutorial---0---"));
  EXPECT_TRUE(log.Contains("Level won: tutorial"));
}

// Four completed levels give index 4, and the name counts from one, hence level_5. The gun name
// keeps its hyphen; only case and spaces change. With no kills the loss names enemy 1, because the
// id is the kill count plus one.
TEST_F(GameEvents, TheFifthEntryIsLevel5AndALossBeforeAnyKillNamesEnemy1) {
  testing_support::LogCapture log;
  Start(6, 4, false, "Sawed-off Shotgun 2");
  ASSERT_EQ(manager->CurrentLevelIndex(), 4);
  world.bus.Broadcast<LevelStartSignal>();
  RunSeconds(2);
  world.bus.Broadcast<LostSignal>();
  EXPECT_EQ(analytics.events, (std::vector<std::string>{
                                  "level_started(level_name=string:level_5, gun_name=string:sawed-off_shotgun_2)",
                                  "time_level_lose(level_name=string:level_5, time_played=int64:2)",
                                  "level_lost(level_name=string:level_5, enemy_id=int64:1, enemy_id_name=string:Enemy_1)",
                              }));
  EXPECT_TRUE(log.Contains("Level lost: level_5. Killed by enemy #1"));
  EXPECT_TRUE(log.Contains("Log Level Played Event: ---level_5---2---"));
}

// Three kills mean the fourth enemy won the duel, so the id is 3 + 1 = 4.
TEST_F(GameEvents, ALossOnTheFirstLevelAfterThreeKillsNamesTheFourthEnemyAndAGameEntryClearsTheCount) {
  testing_support::LogCapture log;
  Start(3, 0);
  world.bus.Broadcast<LevelStartSignal>();
  for (int i = 0; i < 3; ++i) world.bus.Broadcast<EnemyDiedSignal>();
  world.bus.Broadcast<LostSignal>();
  EXPECT_EQ(analytics.events.back(), "level_lost(level_name=string:level_1, enemy_id=int64:4, enemy_id_name=string:Enemy_4)");
  EXPECT_TRUE(log.Contains("Level lost: level_1. Killed by enemy #4"));

  // Without the reset this further kill would be counted and the second loss would name a later
  // enemy; entering the game brings the id back to 1.
  world.bus.Broadcast<EnemyDiedSignal>();
  world.bus.Broadcast(EnterGameSignal(CallSource::Default));  // no restart event, but a fresh count
  world.bus.Broadcast<LostSignal>();
  EXPECT_EQ(analytics.events.back(), "level_lost(level_name=string:level_1, enemy_id=int64:1, enemy_id_name=string:Enemy_1)");
  for (auto& e : analytics.events) EXPECT_EQ(e.find("level_restarted"), std::string::npos) << e;
}

// Only an entry whose source is Restart sends level_restarted. One completed level gives index 1,
// so the name is level_2.
TEST_F(GameEvents, ARestartNamesTheLevelBeingRestarted) {
  testing_support::LogCapture log;
  Start(4, 1);
  world.bus.Broadcast<LevelStartSignal>();
  world.bus.Broadcast<LostSignal>();
  analytics.events.clear();
  world.bus.Broadcast(EnterGameSignal(CallSource::Restart));
  EXPECT_EQ(analytics.events, (std::vector<std::string>{"level_restarted(level_name=string:level_2)"}));
  EXPECT_TRUE(log.Contains("Level restarted: level_2"));
}

TEST_F(GameEvents, TimePlayedCountsScaledGameSecondsRoundedHalfToEven) {
  Start(4, 1);
  struct Case {
    double normal, slow;
    std::int64_t expected;
  };
  // 12.5 s give 12 and 13.5 s give 14; 20 s at a quarter speed add 5.
  for (const Case& c : {Case{12.5, 0, 12}, Case{13.5, 0, 14}, Case{10, 20, 15}, Case{0.48, 0, 0}}) {
    SCOPED_TRACE(c.normal);
    // Each case begins with a new start signal, which sets the timer again; without it the next
    // measurement would not begin at this case's start.
    world.bus.Broadcast<LevelStartSignal>();
    RunSeconds(c.normal);
    world.time().SetTimeScale(0.25f);
    RunSeconds(c.slow);
    // Restored before the next case, whose normal seconds would otherwise also run slowly.
    world.time().SetTimeScale(1);
    // Called directly instead of through the bus, so no level_won event follows and the time event
    // is the last one recorded.
    logger->LogTimePlayedOnLevel(WinSignal());
    EXPECT_EQ(analytics.events.back(),
              "time_level_won(level_name=string:level_2, time_played=int64:" + std::to_string(c.expected) + ")");
  }
  // The timer is cleared after each time event: a second one measures from the clock's origin.
  const double now = world.time().TimeSinceStart();
  logger->LogTimePlayedOnLevel(LostSignal());
  EXPECT_EQ(analytics.events.back(), "time_level_lose(level_name=string:level_2, time_played=int64:" +
                                         std::to_string(GameEventLogger::RoundTimePlayed(static_cast<float>(now))) + ")");
}

// Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4, and -0.5 gives 0. These halves
// are exact in a float, so they are true ties; 0.4999 and 7.51 check the ordinary cases on either
// side.
TEST(GameEventRounding, RoundsHalvesToTheEvenNeighbour) {
  struct Case {
    float seconds;
    std::int32_t expected;
  };
  for (const Case& c :
       {Case{2.5f, 2}, Case{3.5f, 4}, Case{-0.5f, 0}, Case{12.5f, 12}, Case{13.5f, 14}, Case{0.4999f, 0}, Case{7.51f, 8}}) {
    EXPECT_EQ(GameEventLogger::RoundTimePlayed(c.seconds), c.expected) << c.seconds;
  }
}

}  // namespace
