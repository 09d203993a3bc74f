/*
 * Checks how the program is put together: what the installers bind, how signals switch scenes, and
 * how the shipped game scene starts, is won and is lost. The smaller tests build a scene in code,
 * the next ones load scene files written to a temporary folder, and the last ones run the shipped
 * assets. The usual order is to bring up the container, switch on or load the scene, resolve the
 * bus, subscribe a recorder, and then broadcast or run frames and compare what was recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Bootstrap.h"
#include "app/GameStart.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/JsonFormat.h"
#include "engine/assets/SceneManager.h"
#include "signals/CommonSignals.h"
#include "app/DemoGameSignalsInstaller.h"
#include "app/GameSceneController.h"
#include "signals/GameSignals.h"
#include "app/GameSignalsInstaller.h"
#include "signals/InGameSignals.h"
#include "app/LevelManagerInstaller.h"
#include "app/PersistentObject.h"
#include "app/SaveManagerInstaller.h"
#include "app/SceneAssetInstallers.h"
#include "app/SignalsInstaller.h"
#include "app/Startup.h"
#include "app/TappingButtonInstaller.h"
#include "app/TargetFramerate.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "framework/saves/ISaveManager.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraFollowing.h"
#include "game/duel/SlowMotionManager.h"
#include "game/level/Level.h"
#include "game/weapons/Gun.h"
#include "game/movement/Player.h"
#include "engine/platform/UrlOpener.h"
#include "framework/ui/CanvasScreen.h"
#include "shell/screens/PrivatePolicyScreen.h"
#include "tests/app/GameDriver.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace {

using namespace TavrinDemo::Signals::Common;
using testing_support::MemoryStore;
using namespace TavrinDemo::Signals::InGame;
using engine::di::SignalBus;
using Tavrin::Signals::ILoggableSignal;

// Cuts the namespaces off the run-time type name, so "TavrinDemo::Signals::Common::WinSignal"
// gives "WinSignal"; a name without a colon is kept whole. typeid sees the derived type because
// the marker has a virtual destructor.
std::string Name(const ILoggableSignal& s) {
  std::string n = engine::di::TypeName(typeid(s));
  return n.substr(n.rfind(':') == std::string::npos ? 0 : n.rfind(':') + 1);
}

// Records signals in the order they arrive. OnAny is meant for the marker interface and notes type
// names; OnLoading is meant for the loading signal alone and notes its switch. A test subscribes
// the one that fits what it compares.
struct Seen {
  std::vector<std::string> names;
  void OnAny(const ILoggableSignal& s) { names.push_back(Name(s)); }
  void OnLoading(const LoadingScreenSignal& s) { names.push_back(s.IsEnable ? "Loading on" : "Loading off"); }
};

// A scene of the standard installers, plus whatever `more` adds, switched on together.
class CompositionTest : public ::testing::Test {
 protected:
  // world is declared before ctx, so it is already constructed when Bootstrap receives it.
  CompositionTest() : ctx(app::Bootstrap(world, std::make_shared<MemoryStore>())) {}

  // The root is switched off while the installers and the extra components are added, so they are
  // all in place when it is switched on. bus stays null until then, so a test must call this
  // before it uses bus.
  engine::GameObject& Scene(const std::function<void(engine::GameObject&)>& more = {}) {
    auto& root = world.CreateObject("Scene context");
    root.SetActive(false);
    root.AddComponent<SignalsInstaller>();
    root.AddComponent<GameSignalsInstaller>();
    root.AddComponent<TavrinDemo::GameSignalsInstaller>();
    if (more) more(root);
    root.SetActive(true);
    bus = &ctx.container().Resolve<SignalBus>();
    return root;
  }

  testing_support::TestWorld world;
  engine::di::Context& ctx;
  SignalBus* bus = nullptr;
  Seen seen;
};

// Broadcasts each signal once and expects 21 names: nine common ones, two of the sample game and
// ten of the action game. A signal added to the catalogue needs a line here and a higher count to
// be covered.
TEST_F(CompositionTest, EverySignalOfTheCatalogueIsDeclaredAndBroadcastsReachTheMarkerInterface) {
  Scene();
  bus->Subscribe<ILoggableSignal>(&seen, &Seen::OnAny);
  bus->Broadcast<EnterGameSignal>();
  bus->Broadcast<ToMainMenuSignal>();
  bus->Broadcast(LoadingScreenSignal(true));
  bus->Broadcast<LostSignal>();
  bus->Broadcast<OpenPrivacyScreenSignal>();
  bus->Broadcast<PauseSignal>();
  bus->Broadcast<UnpauseSignal>();
  bus->Broadcast<SettingsSignal>();
  bus->Broadcast<WinSignal>();
  bus->Broadcast(ScoreIncreasedSignal(1));
  bus->Broadcast<ObstacleHitSignal>();
  bus->Broadcast(AddScoreSignal(2));
  // The recorder looks only at the signal's type, so a null boss is enough.
  bus->Broadcast(BossFightStartedSignal(nullptr));
  bus->Broadcast<EnemyDiedSignal>();
  bus->Broadcast(LevelLoadedSignal(0));
  bus->Broadcast<LevelRestartedSignal>();
  bus->Broadcast<LevelStartSignal>();
  bus->Broadcast<ResetDataSignal>();
  bus->Broadcast(ShootingStartedSignal(nullptr));
  bus->Broadcast<TutorialLaserLockSignal>();
  bus->Broadcast<TutorialShootedSignal>();
  EXPECT_EQ(seen.names.size(), 21u);
  EXPECT_EQ(seen.names.front(), "EnterGameSignal");
  EXPECT_EQ(seen.names.back(), "TutorialShootedSignal");
  // Declared, never handled: firing it changes nothing.
  EXPECT_EQ(bus->HandlerCount<LevelRestartedSignal>(), 0u);
}

// Tells the two ways of sending apart. Fire reaches the subscribers of the signal's own type;
// Broadcast also reaches those of the marker interface. After the two fires own holds two entries
// and seen none; the four broadcasts then bring own to six and seen to four.
TEST_F(CompositionTest, PlainFireReachesOnlyTheSignalsOwnTypeAndFreshSignalsCarryTheirDefaults) {
  Scene();
  struct Own {
    std::vector<std::string> got;
    // Takes no argument: a handler may leave the signal out when its arrival says enough.
    void OnHit() { got.push_back("hit"); }
    void OnLost(const LostSignal& s) { got.push_back(s.IsLastChanceAvailable ? "lost, last chance" : "lost"); }
    void OnEnter(const EnterGameSignal& s) { got.push_back(s.Source() == CallSource::Default ? "enter" : "enter, restart"); }
  } own;
  bus->Subscribe<ILoggableSignal>(&seen, &Seen::OnAny);
  bus->Subscribe<ObstacleHitSignal>(&own, &Own::OnHit);
  bus->Subscribe<LostSignal>(&own, &Own::OnLost);
  bus->Subscribe<EnterGameSignal>(&own, &Own::OnEnter);

  // What the debug console fires: an object known by its base, plainly.
  const std::vector<std::shared_ptr<ILoggableSignal>> prepared{std::make_shared<ObstacleHitSignal>(),
                                                               std::make_shared<LostSignal>()};
  // The static type here is the marker, yet OnHit and OnLost are called and OnAny is not, because
  // the bus goes by the run-time type.
  for (auto& s : prepared) bus->Fire(*s);
  EXPECT_EQ(own.got, (std::vector<std::string>{"hit", "lost"}));
  EXPECT_TRUE(seen.names.empty());

  bus->Broadcast<ObstacleHitSignal>();
  bus->Broadcast<EnterGameSignal>();
  bus->Broadcast(EnterGameSignal(CallSource::Restart));
  bus->Broadcast(LostSignal(true));
  EXPECT_EQ(own.got, (std::vector<std::string>{"hit", "lost", "hit", "enter", "enter, restart", "lost, last chance"}));
  EXPECT_EQ(seen.names, (std::vector<std::string>{"ObstacleHitSignal", "EnterGameSignal", "EnterGameSignal", "LostSignal"}));
}

TEST_F(CompositionTest, TheLocalisationTableInstallsItselfAsTheServiceAndOutlivesItsSceneObject) {
  auto table = std::make_shared<Tavrin::Services::Localization::LocalizationManagerSO>();
  auto& root = Scene([&](engine::GameObject& r) { r.AddComponent<SceneAssetInstallers>().localization = table; });
  const auto* asked = &ctx.container().Resolve<Tavrin::Services::Localization::ILocalizationManager>();
  // Compared by address: resolving the interface must give the very object the scene was handed,
  // not a copy.
  EXPECT_EQ(asked, table.get());
  std::weak_ptr<Tavrin::Services::Localization::LocalizationManagerSO> weak = table;
  // The test gives up its own pointer before the scene object is destroyed. The weak pointer can
  // then stay alive only through an owner outside that object.
  table.reset();
  world.DestroyImmediate(root);
  EXPECT_FALSE(weak.expired());
}

TEST_F(CompositionTest, StartupOpensTheMainMenuThenAsksForConsent) {
  Scene([](engine::GameObject& root) { root.AddComponent<TavrinDemo::Startup>(); });
  bus->Subscribe<ILoggableSignal>(&seen, &Seen::OnAny);
  // Both signals are sent during this first frame, so the recorder has to be subscribed before it.
  // The order of the two names is part of the check.
  world.Frame();
  EXPECT_EQ(seen.names, (std::vector<std::string>{"ToMainMenuSignal", "OpenPrivacyScreenSignal"}));
}

// Wires a level manager, a tap area and the save service through their installers, then follows
// one win from the broadcast to the preference store.
TEST_F(CompositionTest, TheWholeLevelFlowComesUpFromTheScenesInstallers) {
  auto& playerTemplate = world.CreateTemplate("Runner");
  playerTemplate.AddComponent<Player>();
  LevelManager* manager = nullptr;
  TappingButton* tap = nullptr;
  Scene([&](engine::GameObject& root) {
    root.AddComponent<SaveManagerInstaller>();
    // Created as a child of the root while that is still switched off, so the manager comes alive
    // together with the installer that is told about it below.
    auto& go = world.CreateObject("Level Manager", &root.transform());
    manager = &go.AddComponent<LevelManager>();
    root.AddComponent<LevelManagerInstaller>().SetLevelManager(manager);
    auto& button = world.CreateObject("Tap area", &root.transform()).AddComponent<TappingButton>();
    root.AddComponent<TappingButtonInstaller>().SetTappingButton(&button);
    tap = &button;
  });
  // No levels configured in this scene: the manager reports it and the rest still runs.
  testing_support::LogCapture log;
  bus->Subscribe<ILoggableSignal>(&seen, &Seen::OnAny);
  world.Frames(2);
  EXPECT_EQ(&ctx.container().Resolve<LevelManager>(), manager);
  EXPECT_EQ(&ctx.container().Resolve<TappingButton>(), tap);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"OpenPrivacyScreenSignal", "EnterGameSignal"}));
  EXPECT_TRUE(log.Contains("empty level list"));
  // No frame is run between this signal and the reading of the store, so the win has to be counted
  // and saved during the broadcast itself.
  bus->Broadcast<WinSignal>();
  auto& store = ctx.container().Resolve<engine::PreferenceStore>();
  EXPECT_EQ(store.GetString("LevelsCompleted"), "1");
}

// Scene loading that completes when the test says so.
struct FakeScenes : app::ISceneLoading {
  // The requests in the order they were made, as text such as "load game" or "unload 1".
  std::vector<std::string> calls;
  // Loads that were started and wait for Complete.
  std::vector<std::function<void()>> pending;
  std::map<std::string, std::int32_t> loaded;
  // Ids count up from 1 and are not used again, so a scene loaded a second time can be told from
  // the one unloaded before it.
  std::int32_t next = 1;
  // Only notes the load. The scene gets its id, and done is called, when Complete runs the stored
  // closure; name and done are captured by value because the parameters no longer exist by then.
  void LoadSceneAdditiveAsync(const std::string& name, std::function<void()> done) override {
    calls.push_back("load " + name);
    pending.push_back([this, name, done] {
      loaded[name] = next++;
      done();
    });
  }
  // Until its load has completed, a name is unknown and gives a default handle, not an error.
  app::SceneHandle GetSceneByName(const std::string& name) override {
    auto it = loaded.find(name);
    return it == loaded.end() ? app::SceneHandle{} : app::SceneHandle{it->second, 0};
  }
  // A handle is valid for as long as its id is in the map of loaded scenes.
  bool IsValid(app::SceneHandle s) override {
    for (auto& [n, id] : loaded)
      if (id == s.id) return true;
    return false;
  }
  // Takes effect at once, unlike loading: the id is erased here, so IsValid is false for the
  // handle straight afterwards.
  void UnloadSceneAsync(app::SceneHandle s) override {
    calls.push_back("unload " + std::to_string(s.id));
    std::erase_if(loaded, [&](const auto& kv) { return kv.second == s.id; });
  }
  void SetActiveScene(app::SceneHandle s) override { calls.push_back("active " + std::to_string(s.id)); }
  // The list is moved out and emptied before the closures run, because done may start another
  // load. That load then waits for the next Complete and does not change the vector being walked.
  void Complete() {
    auto p = std::move(pending);
    pending.clear();
    for (auto& f : p) f();
  }
};

class GameSceneSwitching : public ::testing::Test {
 protected:
  // The fake is bound in an installation of its own before the start scene is switched on, so the
  // controller can be given it in place of real scene loading.
  GameSceneSwitching() {
    auto& c = world.AddSystem<engine::di::Context>(world).container();
    c.BeginInstall();
    c.BindInstance<app::ISceneLoading>(scenes);
    c.FinishInstall();
    auto& root = world.CreateObject("Start scene");
    root.SetActive(false);
    root.AddComponent<SignalsInstaller>();
    controller = &root.AddComponent<TavrinDemo::GameSceneController>();
    controller->gameSceneName = "game";
    root.SetActive(true);
    bus = &c.Resolve<SignalBus>();
    bus->Subscribe<LoadingScreenSignal>(&seen, &Seen::OnLoading);
    world.Frame();  // the controller subscribes before its first frame
  }
  testing_support::TestWorld world;
  FakeScenes scenes;
  TavrinDemo::GameSceneController* controller = nullptr;
  SignalBus* bus = nullptr;
  Seen seen;
};

TEST_F(GameSceneSwitching, EnteringTwiceUnloadsTheSceneLoadedBeforeAndShowsLoadingUntilTheLoadCompletes) {
  bus->Broadcast(EnterGameSignal(CallSource::Restart));  // any source
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Loading on"}));
  EXPECT_EQ(scenes.calls, (std::vector<std::string>{"load game"}));
  scenes.Complete();
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Loading on", "Loading off"}));
  EXPECT_EQ(controller->GameScene().id, 1);

  bus->Broadcast<EnterGameSignal>();
  // The first load came from the first entry, and scene 1 was made active when that load
  // completed. The second entry then unloads scene 1 before it asks for the new load, which will
  // complete as id 2.
  EXPECT_EQ(scenes.calls, (std::vector<std::string>{"load game", "active 1", "unload 1", "load game"}));
  EXPECT_EQ(seen.names.back(), "Loading on");  // open until the new load completes
  scenes.Complete();
  EXPECT_EQ(seen.names.back(), "Loading off");
  EXPECT_EQ(scenes.calls.back(), "active 2");
}

TEST_F(GameSceneSwitching, TheMainMenuUnloadsTheGameSceneOnlyIfOneIsLoaded) {
  // No scene has been loaded yet, so the signal must not lead to any call.
  bus->Broadcast<ToMainMenuSignal>();
  EXPECT_TRUE(scenes.calls.empty());
  bus->Broadcast<EnterGameSignal>();
  scenes.Complete();
  bus->Broadcast<ToMainMenuSignal>();
  bus->Broadcast<ToMainMenuSignal>();  // the handle is no longer valid: nothing more
  EXPECT_EQ(scenes.calls, (std::vector<std::string>{"load game", "active 1", "unload 1"}));
}

TEST_F(GameSceneSwitching, ALoadThatCompletesAfterTheControllerIsGoneIsIgnored) {
  bus->Broadcast<EnterGameSignal>();
  // The load is still pending here, and its stored callback is run all the same by Complete. A
  // "Loading off" in the list would show that it had still acted for the destroyed controller.
  world.DestroyImmediate(controller->gameObject());
  scenes.Complete();
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Loading on"}));
}

TEST(AppShell, PersistentObjectsOutliveTheirSceneAndTheFrameRateIsSixtyWithoutVsync) {
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  // The new objects are meant to belong to scene 3. Only the child gets the component, yet the
  // root has to move to the persistent scene with it, which leaves scene 3 without root objects.
  world.SetActiveSceneId(3);
  auto& root = world.CreateObject("kept");
  auto& child = world.CreateObject("child", &root.transform());
  child.AddComponent<Tavrin::Utility::PersistentObject>();
  EXPECT_EQ(root.SceneId(), engine::World::kPersistentScene);
  EXPECT_TRUE(world.RootObjects(3).empty());

  // Both settings are first given other values, so the 0 and the 60 checked below can come only
  // from the component.
  engine::Application::SetVSyncCount(1);
  engine::Application::SetTargetFrameRate(-1);
  world.CreateObject("frame rate").AddComponent<TargetFramerate>();
  EXPECT_EQ(engine::Application::VSyncCount(), 0);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
}

// Scene files on disk, loaded by the scene manager, switched by the controller.
TEST(SceneFiles, TheControllerSwitchesRealScenesLoadedFromFiles) {
  // mkdtemp writes the unique ending over the six X characters, so the template has to be a
  // writable array and not a string constant.
  char tmpl[] = "/tmp/swayshot-scenes-XXXXXX";
  const std::filesystem::path root = mkdtemp(tmpl);
  std::filesystem::create_directories(root / "scenes");
  std::ofstream(root / "scenes/start.json") << R"({"objects": [
    {"name": "Context", "components": [{"type": "SignalsInstaller"}, {"type": "GameSignalsInstaller"}]},
    {"name": "Switch", "components": [{"type": "GameSceneController", "fields": {"gameSceneName": "play"}}]}]})";
  std::ofstream(root / "scenes/play.json") << R"({"objects": [
    {"name": "Play context", "components": [{"type": "TavrinDemo.GameSignalsInstaller"}]},
    {"name": "Kept", "components": [{"type": "PersistentObject"}]},
    {"name": "Scenery"}]})";

  testing_support::TestWorld world;
  engine::AssetDatabase db(world, root);
  auto& scenes = world.AddSystem<engine::SceneManager>(world, db);
  auto& ctx = app::Bootstrap(world, std::make_shared<MemoryStore>());
  scenes.LoadScene("start");
  auto& bus = ctx.container().Resolve<SignalBus>();
  Seen seen;
  bus.Subscribe<LoadingScreenSignal>(&seen, &Seen::OnLoading);
  world.Frame();

  bus.Broadcast<EnterGameSignal>();
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Loading on"}));
  // The load asked for by the broadcast completes within this frame; until then the loading screen
  // stays on.
  world.Frame();
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Loading on", "Loading off"}));
  // The handle is kept across the next switch. The scene loaded then has the same name, so only
  // the handle's validity and id can show that it is a new one.
  const engine::SceneHandle first = scenes.GetSceneByName("play");
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(world.ActiveSceneId(), first.Id());
  // The loaded scene's own installer ran into the same container.
  EXPECT_TRUE(bus.IsDeclared<ScoreIncreasedSignal>());

  bus.Broadcast<EnterGameSignal>();
  world.Frames(2);
  const engine::SceneHandle second = scenes.GetSceneByName("play");
  EXPECT_FALSE(first.IsValid());  // the one loaded before is gone
  ASSERT_TRUE(second.IsValid());
  EXPECT_NE(second.Id(), first.Id());
  EXPECT_EQ(seen.names.back(), "Loading off");
  EXPECT_NE(world.Find("Scenery"), nullptr);

  bus.Broadcast<ToMainMenuSignal>();
  world.Frames(2);
  EXPECT_FALSE(second.IsValid());
  EXPECT_EQ(world.Find("Scenery"), nullptr);
  EXPECT_NE(world.Find("Kept"), nullptr);  // kept across unloads
  std::filesystem::remove_all(root);
}


// Configuration assets the signals installer queues for injection. The first base makes the
// injectable part sit at another address than the asset itself.
struct Tuning {
  virtual ~Tuning() = default;
  float strength = 1;
};
// Injectable is the second base, so a pointer to it differs from the pointer to the whole object.
// Whoever queues the asset has to convert the pointer properly; taking one address for the other
// would call Inject on the wrong place.
struct QueuedSettings : Tuning, engine::di::Injectable {
  std::int32_t level = 0;
  SignalBus* bus = nullptr;
  void Inject(engine::di::Container& c) override { bus = &c.Resolve<SignalBus>(); }
  static void Describe(engine::TypeBuilder<QueuedSettings>& t) {
    t.Implements<engine::di::Injectable>().Field("level", &QueuedSettings::level);
  }
};
// Loads as a configuration asset just like QueuedSettings but is not injectable, which makes it
// the entry the list has to refuse.
struct PlainSettings {
  std::int32_t level = 0;
  static void Describe(engine::TypeBuilder<PlainSettings>& t) { t.Field("level", &PlainSettings::level); }
};

TEST(SceneFiles, TheSignalsInstallerQueuesTheInjectableAssetsItsSceneListsAndRefusesOthers) {
  auto& registry = engine::TypeRegistry::Instance();
  // The files below name these types by string, so they have to be registered before a scene is
  // loaded.
  registry.Register<QueuedSettings>("QueuedSettings");
  registry.Register<PlainSettings>("PlainSettings");
  char tmpl[] = "/tmp/swayshot-injectables-XXXXXX";
  const std::filesystem::path root = mkdtemp(tmpl);
  std::filesystem::create_directories(root / "scenes");
  std::filesystem::create_directories(root / "configs");
  std::ofstream(root / "configs/first.json") << R"({"type": "QueuedSettings", "fields": {"level": 1}})";
  std::ofstream(root / "configs/second.json") << R"({"type": "QueuedSettings", "fields": {"level": 2}})";
  std::ofstream(root / "configs/plain.json") << R"({"type": "PlainSettings", "fields": {"level": 3}})";
  std::ofstream(root / "scenes/game.json") << R"({"objects": [{"name": "Context", "components": [
    {"type": "SignalsInstaller", "fields": {"injectableSOs": [{"asset": "configs/first.json"}, {"asset": "configs/second.json"}]}}]}]})";
  std::ofstream(root / "scenes/wrong.json") << R"({"objects": [{"name": "Context", "components": [
    {"type": "SignalsInstaller", "fields": {"injectableSOs": [{"asset": "configs/first.json"}, {"asset": "configs/plain.json"}]}}]}]})";

  {
    // The enclosing block ends the world and the asset database before their folder is deleted.
    testing_support::TestWorld world;
    engine::AssetDatabase db(world, root);
    auto& scenes = world.AddSystem<engine::SceneManager>(world, db);
    auto& ctx = app::Bootstrap(world, std::make_shared<MemoryStore>());
    EXPECT_THROW(
        try { scenes.LoadScene("wrong"); } catch (const engine::AssetError& e) {
          // The text is checked inside the handler and the error is then thrown on, so that
          // EXPECT_THROW still sees its type. The message has to name the scene file, the field
          // and the refused type.
          const std::string what = e.what();
          EXPECT_NE(what.find("scenes/wrong.json"), std::string::npos) << what;
          EXPECT_NE(what.find("injectableSOs"), std::string::npos) << what;
          EXPECT_NE(what.find("PlainSettings"), std::string::npos) << what;
          throw;
        },
        engine::AssetError);

    // Loaded into the same world after the refused scene, so the failed attempt must not stand in
    // the way of a correct one.
    scenes.LoadScene("game");
    auto* installer = world.Find("Context")->GetComponent<SignalsInstaller>();
    ASSERT_EQ(installer->injectableSOs.size(), 2u);
    // The comparisons below rely on the database giving back the same object that the scene's list
    // refers to, not a second copy read from the file.
    auto first = db.LoadConfig<QueuedSettings>("configs/first.json");
    auto second = db.LoadConfig<QueuedSettings>("configs/second.json");
    // The cast moves the address to the injectable part, which is what the list stores; comparing
    // it with the plain asset pointer would not match.
    EXPECT_EQ(installer->injectableSOs[0].get(), static_cast<engine::di::Injectable*>(first.get()));
    EXPECT_EQ(installer->injectableSOs[1].get(), static_cast<engine::di::Injectable*>(second.get()));
    // Injected by the container of the scene, with its bus.
    EXPECT_EQ(first->bus, &ctx.container().Resolve<SignalBus>());
    EXPECT_EQ(second->bus, first->bus);
    EXPECT_EQ(second->level, 2);

    // Written back out, the list names the same files.
    const engine::Value written = db.WriteHierarchy({world.Find("Context")});
    // Looking for the second file's path shows that the list is written as references to assets
    // and that its last entry is kept.
    const std::string text = engine::ToJson(written);
    EXPECT_NE(text.find("configs/second.json"), std::string::npos) << text;
  }
  std::filesystem::remove_all(root);
}

}  // namespace

namespace {

// The shipped game scene, headless, over the shipped assets.
class ShippedGame : public ::testing::Test {
 protected:
  // store and world are declared before ctx, so both exist when Bootstrap receives them. The user
  // interface is installed before StartGame brings in the scene with its screens.
  ShippedGame() : ctx(app::Bootstrap(world, store)) {
    engine::InstallUi(world);
    app::StartGame(world, SWAYSHOT_SOURCE_DIR "/assets");
  }

  // Finds a component on the named object or below it. A missing object or component throws with
  // the name in the message, which GoogleTest reports as a failure of the running test, so callers
  // need no null check.
  template <class T>
  T& Find(const char* object) {
    engine::GameObject* o = world.Find(object);
    if (!o) throw std::runtime_error(std::string("no object ") + object);
    T* c = o->GetComponentInChildren<T>();
    if (!c) throw std::runtime_error(std::string("no such component on ") + object);
    return *c;
  }
  std::string Text(const char* object) { return Find<engine::TextLabel>(object).Text(); }
  // False for a missing object as well as for a hidden one, so a false result alone does not show
  // that the object exists.
  bool Shown(const char* object) {
    engine::GameObject* o = world.Find(object);
    return o && o->ActiveInHierarchy();
  }
  LevelManager& Manager() { return ctx.container().Resolve<LevelManager>(); }
  bool Open(const char* screen) { return Find<Tavrin::UI::CanvasScreen>(screen).IsOpened(); }
  // Clicks a button of a screen (several screens have a "Play button" or a "Menu button").
  void Click(const char* screen, const char* button) {
    engine::GameObject* b = testing_support::GameDriver::Descendant(world.Find(screen), button);
    if (!b || !b->GetComponent<engine::Button>()) throw std::runtime_error(std::string(screen) + " has no button " + button);
    b->GetComponent<engine::Button>()->Click();
  }
  // A fresh install stops time at the consent until the player agrees.
  void Agree() {
    Click("Consent screen", "Agree button");
    world.Frames(2);
  }

  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  testing_support::TestWorld world;
  engine::di::Context& ctx;
};

TEST_F(ShippedGame, TheGameSceneComposesTheLevelFlowAndItsControls) {
  auto& c = ctx.container();
  EXPECT_EQ(&c.Resolve<LevelManager>(), &Find<LevelManager>("Level Manager"));
  EXPECT_EQ(&c.Resolve<TappingButton>(), &Find<TappingButton>("Tap area"));
  EXPECT_NE(c.TryResolve<Tavrin::Services::Saves::ISaveManager>(), nullptr);
  EXPECT_NE(SlowMotionManager::Instance, nullptr);
  EXPECT_NE(c.TryResolve<engine::IUrlOpener>(), nullptr);
  EXPECT_EQ(Find<TavrinDemo::BasicScreens::PrivatePolicyScreen>("Consent screen").termOfServiceUrl,
            "https://example.com/swayshot/terms-placeholder");
  EXPECT_FALSE(Open("Inventory screen"));  // nothing to choose before a level is in
  // The scene starts without a level. These two frames bring in the runner and level 0, and the
  // inventory opens with them.
  world.Frames(2);
  LevelManager& m = Manager();
  ASSERT_NE(m.Player(), nullptr);
  ASSERT_NE(m.CurrentLevel(), nullptr);
  EXPECT_EQ(m.CurrentLevelIndex(), 0);
  EXPECT_EQ(Text("Level counter"), "LEVEL 0");
  EXPECT_EQ(Text("Score label"), "0");
  EXPECT_TRUE(Open("Consent screen"));
  EXPECT_TRUE(Open("Inventory screen"));
  EXPECT_TRUE(Open("Game screen"));
  for (const char* closed :
       {"Main menu screen", "Pause screen", "Win screen", "Lost screen", "Last chance screen", "Loading screen", "Settings screen"})
    EXPECT_FALSE(Open(closed)) << closed;
  world.Frames(2);                        // the inventory builds its cells once the score is read, then equips
  ASSERT_NE(m.Player()->Gun(), nullptr);  // the inventory's cheapest gun
  EXPECT_EQ(m.Player()->Gun()->Config()->name, "Pistol");

  // The camera rig's camera is the one that renders, and it has the runner.
  int cameras = 0;
  for (engine::GameObject* root : world.RootObjects())
    cameras += static_cast<int>(root->GetComponentsInChildren<engine::Camera>(true).size());
  // Counted over all root objects and their children, so a further camera brought along by the
  // level or the runner would be noticed here.
  EXPECT_EQ(cameras, 1);
  ASSERT_NE(CameraFollowing::OfMainCamera(world), nullptr);
  EXPECT_EQ(CameraFollowing::OfMainCamera(world)->CurrentPlayer(), &m.Player()->gameObject());
  EXPECT_EQ(CameraFollowing::OfMainCamera(world)->CurrentState(), CameraFollowing::State::Picking);
  // The boss bar and the tutorial's caption wait hidden.
  EXPECT_NE(world.Find("Boss bar"), nullptr);
  EXPECT_NE(world.Find("Tutorial bar"), nullptr);
  EXPECT_FALSE(Shown("Boss HP bar"));
  EXPECT_FALSE(Shown("Tap caption"));
}

TEST_F(ShippedGame, PlayRunsTheTutorialToItsWinningZoneAndNextLoadsTheFollowingLevel) {
  world.Frames(3);  // the level comes in on the second frame, its controls live on the third
  Agree();
  Click("Inventory screen", "Play button");
  EXPECT_FALSE(Open("Inventory screen"));
  EXPECT_GT(Manager().Player()->CurrentSpeed(), 0.0f);
  // Each of the tutorial's duels stops the runner; the testers' key wins it without a shot or a score.
  int duels = 0;
  // Capped at 60 * 50 = 3000 rounds, so a runner who gets stuck ends in a failed check of the
  // state and not in an endless loop.
  for (int i = 0; i < 60 * 50 && Manager().State() != LevelManager::LevelState::Won; ++i) {
    // The runner has been moving since the play click, as checked above, so a speed of exactly 0
    // is taken as a duel.
    if (Manager().Player()->CurrentSpeed() == 0.0f) {
      world.input().TapKey(engine::Key::Space);
      ++duels;
      // Waits up to 100 frames for the runner to move again. Without this the next round would
      // still find a speed of 0 and count the same duel twice.
      for (int j = 0; j < 100 && Manager().Player()->CurrentSpeed() == 0.0f; ++j) world.Frame();
    }
    world.Frame();
  }
  EXPECT_GE(duels, 3) << "the runner met too few duels";
  ASSERT_EQ(Manager().State(), LevelManager::LevelState::Won);
  world.Frame();  // the score is saved on the next turn
  EXPECT_EQ(store->GetString("LevelsCompleted"), "1");
  EXPECT_EQ(store->GetString("ScoreAmount"), "0");
  ASSERT_TRUE(Open("Win screen"));
  EXPECT_FALSE(Open("Lost screen"));

  Click("Win screen", "Next button");
  EXPECT_FALSE(Open("Win screen"));
  world.Frames(3);
  EXPECT_EQ(Manager().State(), LevelManager::LevelState::InPlay);
  EXPECT_EQ(Text("Level counter"), "LEVEL 1");
  EXPECT_TRUE(Open("Inventory screen"));
  int levels = 0;
  for (engine::GameObject* root : world.RootObjects())
    if (root->GetComponent<Level>()) ++levels;
  // The level that was won has to be gone once the next one is in, so exactly one root may hold a
  // Level.
  EXPECT_EQ(levels, 1);
}

}  // namespace

namespace {

TEST_F(ShippedGame, AfterALossTheLostScreensRestartButtonRestartsTheSameLevel) {
  world.Frames(3);
  Agree();
  Level* level = Manager().CurrentLevel();
  Click("Inventory screen", "Play button");
  world.Frames(10);
  auto& bus = ctx.container().Resolve<SignalBus>();
  struct Sources {
    std::vector<CallSource> seen;
    void OnEnter(const EnterGameSignal& s) { seen.push_back(s.Source()); }
  } sources;
  // Subscribed only after the game has come up, so the signal that entered the game at the start
  // is not in the list and the restart button's is its first.
  bus.Subscribe<EnterGameSignal>(&sources, &Sources::OnEnter);
  bus.Broadcast<LostSignal>();  // what the runner's death fires
  world.RunFor(1.2);            // the runner's fall first
  ASSERT_TRUE(Open("Lost screen"));
  EXPECT_FALSE(Open("Last chance screen"));
  Click("Lost screen", "Restart button");
  EXPECT_FALSE(Open("Lost screen"));
  world.Frames(3);
  EXPECT_EQ(sources.seen, (std::vector<CallSource>{CallSource::Restart}));
  EXPECT_EQ(Manager().CurrentLevel(), level);  // restarted, not copied again
  EXPECT_EQ(Manager().State(), LevelManager::LevelState::InPlay);
  // The runner has to stand still again until play is pressed, as before the first attempt.
  EXPECT_EQ(Manager().Player()->CurrentSpeed(), 0.0f);
  EXPECT_TRUE(Open("Inventory screen"));
  // Still empty: neither the loss nor the restart may count as a completed level.
  EXPECT_EQ(store->GetString("LevelsCompleted"), "");
}

}  // namespace
