/*
 * Runs scenes from a scratch copy of the fixtures through loading, activation, unloading and
 * failure. Asynchronous requests only queue work, and world.Frame() carries it out and calls the
 * callbacks, so the tests check the state on both sides of a frame. The order of injection,
 * creation and destruction is read from Probe's shared log, which the fixture clears before each
 * test. Handles, not raw pointers, show whether an object or a scene is gone.
 */
#include "engine/assets/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/assets/AssetTestTypes.h"
#include "tests/support/TestWorld.h"

using namespace asset_test;
using engine::GameObject;
using engine::SceneHandle;
using engine::SceneManager;

namespace {

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() : db(world, tmp.Root()), scenes(world, db) {
    RegisterTestTypes();
    Probe::Log().clear();
    std::filesystem::copy(FixturesRoot(), tmp.Root(), std::filesystem::copy_options::recursive);
    // Probe records its own creation and destruction but cannot see its injection, so the injector
    // writes that entry.
    world.SetInjector([](engine::Component& c) {
      if (auto* p = dynamic_cast<Probe*>(&c)) Probe::Log().push_back("inject " + p->tag);
    });
  }
  std::vector<std::string> Names(std::int32_t scene) const {
    std::vector<std::string> n;
    for (GameObject* g : world.RootObjects(scene)) n.push_back(g->Name());
    return n;
  }
  // One frame is enough to finish a load. If the load fails, the callback never sets `got` and the
  // caller receives an invalid handle, which is why callers assert on it.
  SceneHandle LoadAndWait(const std::string& name) {
    SceneHandle got;
    scenes.LoadSceneAsync(name, [&](SceneHandle h) { got = h; });
    world.Frame();
    return got;
  }

  // The order of these members matters: db is built from world and tmp, and scenes from world and
  // db. Destruction runs the other way, so the folder is removed last.
  TempAssets tmp;
  testing_support::TestWorld world;
  engine::AssetDatabase db;
  SceneManager scenes;
};

TEST_F(SceneManagerTest, LoadsAdditivelyOnTheNextFrameAndInjectsEverythingBeforeCreatingAnything) {
  int calls = 0;
  SceneHandle first;
  scenes.LoadSceneAsync("first", [&](SceneHandle h) {
    ++calls;
    first = h;
  });
  // Until the next frame the request has no visible effect: no scene by that name and no component
  // touched.
  EXPECT_FALSE(scenes.GetSceneByName("first").IsValid());
  EXPECT_TRUE(Probe::Log().empty());
  world.Frame();
  ASSERT_EQ(calls, 1);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.Name(), "first");
  EXPECT_EQ(scenes.GetSceneByName("first"), first);
  EXPECT_EQ(Names(first.Id()), (std::vector<std::string>{"A", "B", "Sleeping"}));
  // All three injections come before the first creation, so a component's OnCreate can rely on the
  // others in its scene being injected. A child follows its parent in both passes.
  EXPECT_EQ(Probe::Log(),
            (std::vector<std::string>{"inject a", "inject b", "inject b child", "create a", "create b", "create b child"}));
  EXPECT_EQ(world.Find("Sleeping"), nullptr);  // inactive in the file, never created

  SceneHandle second = LoadAndWait("second");
  ASSERT_TRUE(second.IsValid());
  EXPECT_NE(second.Id(), first.Id());
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(Names(first.Id()).size(), 3u);
  // A scene refers into a template loaded for it.
  auto* h = world.Find("Armory")->GetComponent<Holder>();
  // Comparing addresses works because loading a template again returns the one already loaded.
  EXPECT_EQ(h->target.Get(), &db.LoadTemplate("prefabs/gun.json"));
  EXPECT_EQ(h->mover.Get(), db.LoadTemplate("prefabs/gun.json").transform().GetChild(0).gameObject().GetComponent<Mover>());
}

TEST_F(SceneManagerTest, SceneMadeOfTemplateCopiesWakesTogetherWithItsChangedFields) {
  SceneHandle h = LoadAndWait("guarded");
  ASSERT_TRUE(h.IsValid());
  const auto& log = Probe::Log();
  EXPECT_EQ(log, (std::vector<std::string>{"inject north", "inject post", "inject south", "create north", "create post",
                                           "create south"}));
  GameObject* north = world.Find("North");
  GameObject* south = world.Find("South");
  ASSERT_TRUE(north && south);
  EXPECT_EQ(north->SceneId(), h.Id());
  EXPECT_EQ(south->SceneId(), h.Id());
  EXPECT_EQ(north->transform().LocalPosition(), glm::vec3(0, 0, 10));
  auto* nh = north->GetComponent<Holder>();
  EXPECT_EQ(nh->target.Get(), &north->transform().GetChild(0).gameObject());  // into its own copy
  EXPECT_EQ(nh->peer.Get(), south->GetComponent<Holder>());                   // set in the scene
  // Copies of a template share the loaded config; it is not duplicated for each copy.
  EXPECT_EQ(nh->config, db.LoadConfig<TestConfig>("configs/test.json"));
  EXPECT_NE(north->transform().GetChild(0).Find("Spare"), nullptr);  // a template inside a template
  GameObject& sentry = db.LoadTemplate("prefabs/sentry.json");
  EXPECT_EQ(sentry.GetComponent<Probe>()->tag, "sentry");  // the template itself is unchanged
  EXPECT_TRUE(sentry.transform().GetChild(0).Find("Spare")->gameObject().IsTemplate());
  // The synchronous form takes effect at once, so the objects are gone without a frame.
  scenes.UnloadScene(h);
  EXPECT_EQ(world.Find("North"), nullptr);
  EXPECT_EQ(world.Find("South"), nullptr);
}

TEST_F(SceneManagerTest, UnloadInvalidatesTheHandleOnTheNextFrameAndKeepsPersistentObjects) {
  SceneHandle first = LoadAndWait("first");
  SceneHandle second = LoadAndWait("second");
  GameObject* kept = world.Find("B");
  // Takes B and its children out of the scene, so the unload below must pass over them. B then
  // reports the persistent scene as its own.
  world.KeepAcrossUnloads(*kept);
  // A handle, because A will be destroyed: it then reads as null, where a raw pointer would
  // dangle.
  engine::Handle<GameObject> a = world.Find("A");
  Probe::Log().clear();

  bool done = false;
  EXPECT_TRUE(scenes.UnloadSceneAsync(first, [&] { done = true; }));
  EXPECT_FALSE(scenes.UnloadSceneAsync(first));  // already on its way out
  // Between the request and the frame the two views differ: the handle still works, but a lookup
  // by name no longer offers the departing scene.
  EXPECT_TRUE(first.IsValid());
  EXPECT_FALSE(scenes.GetSceneByName("first").IsValid());
  world.Frame();
  EXPECT_TRUE(done);
  EXPECT_FALSE(first.IsValid());
  EXPECT_TRUE(a.IsNull());
  EXPECT_EQ(std::count(Probe::Log().begin(), Probe::Log().end(), "destroy a"), 1);
  ASSERT_TRUE(engine::IsAlive(kept));
  EXPECT_EQ(kept->SceneId(), engine::World::kPersistentScene);
  EXPECT_NE(kept->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_TRUE(second.IsValid());
  EXPECT_EQ(Names(second.Id()), (std::vector<std::string>{"Armory"}));
  EXPECT_FALSE(scenes.UnloadSceneAsync(first));
  EXPECT_FALSE(scenes.UnloadSceneAsync(SceneHandle()));
}

TEST_F(SceneManagerTest, ObjectsCreatedAtRunTimeBelongToTheActiveScene) {
  SceneHandle first = LoadAndWait("first");
  SceneHandle second = LoadAndWait("second");
  // An invalid handle is refused.
  EXPECT_FALSE(scenes.SetActiveScene(SceneHandle()));
  ASSERT_TRUE(scenes.SetActiveScene(second));
  EXPECT_EQ(scenes.ActiveScene(), second);
  // CreateObject is given no scene, so the active one decides where the object belongs and when it
  // is destroyed.
  engine::Handle<GameObject> spawned = &world.CreateObject("Spawned");
  EXPECT_EQ(spawned->SceneId(), second.Id());
  scenes.UnloadSceneAsync(second);
  world.Frame();
  EXPECT_TRUE(spawned.IsNull());
  EXPECT_TRUE(first.IsValid());
  EXPECT_EQ(scenes.ActiveScene(), first);  // another loaded scene takes over
}

TEST_F(SceneManagerTest, EnteringAgainUnloadsTheOldSceneAndFindsTheNewOne) {
  SceneHandle old = LoadAndWait("first");
  scenes.UnloadSceneAsync(old);
  SceneHandle got;
  // Unload and load of the same name fall in one frame. The callback ignores its argument and
  // looks the scene up by name, which must give the new scene and not the old one.
  scenes.LoadSceneAsync("first", [&](SceneHandle) { got = scenes.GetSceneByName("first"); });
  world.Frame();
  EXPECT_FALSE(old.IsValid());
  ASSERT_TRUE(got.IsValid());
  // The new scene gets a fresh id, so leftovers of the old one can still be searched for by its id
  // below.
  EXPECT_NE(got.Id(), old.Id());
  EXPECT_EQ(world.RootObjects(old.Id()).size(), 0u);
  EXPECT_EQ(Names(got.Id()).size(), 3u);
}

TEST(SceneManagerInstall, PutsTheAssetsAndScenesIntoTheWorld) {
  RegisterTestTypes();
  testing_support::TestWorld world;
  SceneManager& scenes = SceneManager::Install(world, FixturesRoot());
  EXPECT_EQ(world.GetSystem<SceneManager>(), &scenes);
  // A second Install gives back the existing manager instead of replacing it.
  EXPECT_EQ(&SceneManager::Install(world, FixturesRoot()), &scenes);
  ASSERT_NE(world.GetSystem<engine::AssetDatabase>(), nullptr);
  EXPECT_EQ(world.GetSystem<engine::AssetDatabase>()->Root(), FixturesRoot());
  // The synchronous load returns a valid handle without any frame.
  EXPECT_TRUE(scenes.LoadScene("first").IsValid());
}

TEST_F(SceneManagerTest, BrokenSceneReportsFailureAndAddsNothing) {
  // The first object is sound and the second gives an object where tag wants a string. Had loading
  // created objects while reading, "Ok" would remain and the object count would show it.
  tmp.Write("scenes/broken.json", R"({"objects": [{"name": "Ok", "components": [{"type": "Probe"}]},
                                                  {"name": "Bad", "components": [{"type": "Probe", "fields": {"tag": {"ref": 1}}}]}]})");
  SceneHandle first = LoadAndWait("first");
  Probe::Log().clear();
  const std::size_t objects = world.ObjectCount();
  testing_support::LogCapture log;
  bool loaded = false;
  std::string failure;
  scenes.LoadSceneAsync(
      "broken", [&](SceneHandle) { loaded = true; }, [&](const engine::AssetError& e) { failure = e.what(); });
  world.Frame();
  EXPECT_FALSE(loaded);
  EXPECT_NE(failure.find("scenes/broken.json: objects/1/components/0/fields/tag: expected a string, got an object"),
            std::string::npos)
      << failure;
  EXPECT_TRUE(log.Contains("scene 'broken' did not load"));
  EXPECT_EQ(world.ObjectCount(), objects);
  EXPECT_TRUE(Probe::Log().empty());
  EXPECT_FALSE(scenes.GetSceneByName("broken").IsValid());
  EXPECT_EQ(scenes.LoadedScenes().size(), 1u);
  EXPECT_TRUE(first.IsValid());

  // With no callback to report to, the synchronous form throws. A name that leaves the folder also
  // arrives as AssetError, although NormalizeAssetPath throws std::invalid_argument for such
  // paths.
  EXPECT_THROW(scenes.LoadScene("missing"), engine::AssetError);
  EXPECT_THROW(scenes.LoadScene("../../first"), engine::AssetError);
}

TEST_F(SceneManagerTest, ASceneWhoseStartUpThrowsIsTakenBackAndReportedAsFailed) {
  // Replaces the fixture's injector. It fails on B, when A has already been injected, so the whole
  // scene has to be taken back and not just the object that failed.
  world.SetInjector([](engine::Component& c) {
    if (auto* p = dynamic_cast<Probe*>(&c); p && p->tag == "needs-service") throw std::logic_error("no binding for ISaveManager");
  });
  tmp.Write("scenes/unbound.json", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "fields": {"tag": "a"}}]},
                                                   {"name": "B", "components": [{"type": "Probe", "fields": {"tag": "needs-service"}}]}]})");
  const std::size_t objects = world.ObjectCount();
  bool loaded = false;
  std::string failure;
  // The logic_error reaches the caller as an AssetError that still contains the original message.
  scenes.LoadSceneAsync(
      "unbound", [&](SceneHandle) { loaded = true; }, [&](const engine::AssetError& e) { failure = e.what(); });
  world.Frame();
  EXPECT_FALSE(loaded);
  EXPECT_NE(failure.find("no binding for ISaveManager"), std::string::npos) << failure;
  EXPECT_EQ(world.ObjectCount(), objects);
  EXPECT_FALSE(scenes.GetSceneByName("unbound").IsValid());
}

// Added at run time to a root: its last call takes another root of the scene at once.
struct DestroysAnother : engine::Component {
  engine::Handle<GameObject> target;
  void OnDestroy() override {
    // The target may already be gone, since the unload destroys roots too; the handle is then null
    // and nothing happens.
    if (GameObject* g = target.Get()) world().DestroyImmediate(*g);
  }
};

TEST_F(SceneManagerTest, UnloadingSurvivesARootWhoseLastCallDestroysAnotherRoot) {
  tmp.Write("scenes/trio.json", R"({"objects": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
  for (bool inFrame : {false, true}) {
    SCOPED_TRACE(inFrame ? "unloaded inside a frame" : "unloaded outside the frame");
    const SceneHandle h = scenes.LoadScene("trio");
    const auto roots = world.RootObjects(h.Id());
    ASSERT_EQ(roots.size(), 3u);
    // B takes A, and A takes C. Whichever end the unload starts from, it meets roots that an
    // earlier OnDestroy has already destroyed, so it cannot trust a list of pointers made
    // beforehand.
    roots[0]->AddComponent<DestroysAnother>().target = roots[2];
    roots[1]->AddComponent<DestroysAnother>().target = roots[0];
    if (inFrame) {
      // Posted work runs inside Frame, so this pass covers an unload while the world is in the
      // middle of an update.
      world.Post([&] { scenes.UnloadScene(h); });
      world.Frame();
    } else {
      scenes.UnloadScene(h);
    }
    EXPECT_TRUE(Names(h.Id()).empty());
    EXPECT_FALSE(h.IsValid());
  }
}

}  // namespace
