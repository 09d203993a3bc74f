/*
 * Checks how a Container takes bindings, closes them and resolves them, first on its own and then
 * through the Context of a TestWorld. The helper types append to one shared event list when they
 * are built, injected or created, so a test can compare the order in which things happened. Most
 * scene tests put their objects together inactive and then switch the root on, because activation
 * is what runs the installers and then injects and creates the components. The later tests disturb
 * that process from within, by installing a second scene or destroying an installer halfway.
 */
#include "engine/di/Container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/di/Context.h"
#include "engine/di/Installer.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::di::Container;
using engine::di::Injectable;
using engine::di::InjectionError;

// A global because the container builds Clock and Service itself, with no argument through which a
// list could be passed. It is written to without a null check, so the helpers that log may only be
// used inside a ContainerTest.
std::vector<std::string>* gEvents = nullptr;

struct IClock {
  virtual ~IClock() = default;
  virtual int Now() = 0;
};
struct Clock : IClock {
  Clock() { gEvents->push_back("Clock made"); }
  int Now() override { return 42; }
};
// A bound object that wants injection itself.
struct Service : Injectable {
  IClock* clock = nullptr;
  Service() { gEvents->push_back("Service made"); }
  void Inject(Container& c) override {
    // Resolving here builds the lazy clock on demand, which is why "Clock made" falls between
    // "Service made" and "Service injected".
    clock = &c.Resolve<IClock>();
    gEvents->push_back("Service injected");
  }
};
// Bound by no test, so resolving it has to fail.
struct Unbound {};
// Logs in OnCreate whether service is already set, which is how a test sees that injection came
// before creation; injections shows up a second Inject call on the same component.
struct Needy : engine::Component, Injectable {
  Service* service = nullptr;
  int injections = 0;
  void Inject(Container& c) override {
    ++injections;
    service = &c.Resolve<Service>();
    gEvents->push_back("Needy injected");
  }
  void OnCreate() override { gEvents->push_back(std::string("Needy created, service ") + (service ? "set" : "missing")); }
};
struct WantsUnbound : engine::Component, Injectable {
  void Inject(Container& c) override { c.Resolve<Unbound>(); }
};
// Carries a name so that the event list shows the order in which queued assets were injected.
struct Asset : Injectable {
  std::string name;
  explicit Asset(std::string n) : name(std::move(n)) {}
  void Inject(Container& c) override {
    c.Resolve<IClock>();
    gEvents->push_back("asset " + name);
  }
};

class ContainerTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so events already exists. Worlds and containers
  // are locals of the test body and are gone before the destructor clears the pointer.
  ContainerTest() { gEvents = &events; }
  ~ContainerTest() override { gEvents = nullptr; }
  std::vector<std::string> events;
};

TEST_F(ContainerTest, NonLazyBindingsAndQueuedAssetsResolveWhenInstallingFinishes) {
  Container c;
  c.BeginInstall();
  c.Bind<IClock, Clock>();  // lazy: made only when someone asks
  c.Bind<Service>().NonLazy();
  c.QueueForInjection(std::make_shared<Asset>("first"));
  c.QueueForInjection(std::make_shared<Asset>("second"));
  // NonLazy and queued objects wait for FinishInstall, so an earlier binding need not be complete
  // when it is declared.
  EXPECT_TRUE(events.empty());
  c.FinishInstall();
  // Service comes first as the only non-lazy binding and pulls in the clock; the assets follow in
  // queue order and find the clock already made, so it is logged once.
  EXPECT_EQ(events, (std::vector<std::string>{"Service made", "Clock made", "Service injected", "asset first", "asset second"}));
  // One object for everyone.
  EXPECT_EQ(&c.Resolve<Service>(), &c.Resolve<Service>());
  EXPECT_EQ(c.Resolve<Service>().clock->Now(), 42);
  // Still the five events from above: the resolves since then built and injected nothing new.
  EXPECT_EQ(events.size(), 5u);
}

TEST_F(ContainerTest, BindingsAreFixedOnceInstallingHasFinished) {
  Container c;
  c.BeginInstall();
  // With a bus present, the DeclareSignal failure below can only come from installing being over,
  // not from a missing bus.
  c.InstallSignalBus();
  c.FinishInstall();
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument.
  EXPECT_THROW((c.Bind<IClock, Clock>()), InjectionError);
  struct S {};
  EXPECT_THROW(c.DeclareSignal<S>(), InjectionError);
  EXPECT_THROW(c.QueueForInjection(std::make_shared<Asset>("late")), InjectionError);
}

TEST_F(ContainerTest, DeclaringNeedsABusAndTwoDifferentBindingsOfOneServiceAreAnError) {
  Container c;
  c.BeginInstall();
  struct S {};
  // Installing is still open here, so it is the missing bus that makes this throw.
  EXPECT_THROW(c.DeclareSignal<S>(), InjectionError);
  c.Bind<IClock, Clock>();
  c.Bind<IClock, Clock>();  // the same binding again (a scene installed twice) is harmless
  Clock other;
  // IClock is already bound to a Clock the container makes; an instance from outside is a
  // different binding, even though its type is the same.
  EXPECT_THROW(c.BindInstance<IClock>(other), InjectionError);
  c.FinishInstall();
}

TEST_F(ContainerTest, AMissingBindingNamesTheComponentItsObjectAndTheType) {
  testing_support::TestWorld world;
  auto& ctx = world.AddSystem<engine::di::Context>(world);
  (void)ctx;
  auto& obj = world.CreateObject("Gate keeper");
  try {
    // The object is active, so injection happens inside AddComponent and its error comes out of
    // this call.
    obj.AddComponent<WantsUnbound>();
    FAIL() << "expected an injection error";
  } catch (const InjectionError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("WantsUnbound"), std::string::npos) << what;
    EXPECT_NE(what.find("'Gate keeper'"), std::string::npos) << what;
    EXPECT_NE(what.find("Unbound"), std::string::npos) << what;
  }
}

// Binds the clock and the service, and a component of the scene by instance.
struct TestInstaller : engine::di::Installer {
  // May stay empty, and then no component is bound. AddComponent returns before it can be set, so
  // a test that uses it must add the installer to an inactive object, or the bindings would be
  // installed without it.
  engine::Handle<Needy> bound;
  void InstallBindings(Container& c) override {
    gEvents->push_back("installer ran");
    c.Bind<IClock, Clock>();
    c.Bind<Service>();
    if (bound) c.BindInstance<Needy>(*bound.Get()).NonLazy();
  }
};

TEST_F(ContainerTest, TheScenesInstallersRunBeforeAnyOfItsComponentsIsInjectedOrCreated) {
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  // Built inactive, as a scene loader does, then switched on at once.
  auto& root = world.CreateObject("scene root");
  root.SetActive(false);
  auto& a = world.CreateObject("a", &root.transform());
  auto& needy = a.AddComponent<Needy>();
  auto& b = world.CreateObject("installers", &root.transform());
  b.SetActive(false);  // installers on inactive objects count too
  b.AddComponent<TestInstaller>().bound = &needy;
  root.SetActive(true);

  // ASSERT rather than EXPECT: the lines below read the first and last entries, which must not
  // happen on an empty list.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events[0], "installer ran");
  // The non-lazy component binding is injected when installing finishes, and only once.
  EXPECT_EQ(events.back(), "Needy created, service set");
  // Needy is reached twice, as a non-lazy binding and as a component being activated, but must be
  // injected only the first time.
  EXPECT_EQ(needy.injections, 1);
  EXPECT_EQ(needy.service->clock->Now(), 42);

  // A later component of the same scene does not run the installers again.
  events.clear();
  auto& later = world.CreateObject("later").AddComponent<Needy>();
  EXPECT_EQ(later.service, needy.service);
  EXPECT_EQ(std::count(events.begin(), events.end(), "installer ran"), 0);
}

TEST_F(ContainerTest, AComponentBoundByInstanceStopsAnsweringWhenDestroyed) {
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  auto& root = world.CreateObject("root");
  root.SetActive(false);
  auto& needy = root.AddComponent<Needy>();
  root.AddComponent<TestInstaller>().bound = &needy;
  root.SetActive(true);
  auto& c = engine::di::Context::Of(world)->container();
  EXPECT_EQ(&c.Resolve<Needy>(), &needy);
  world.DestroyImmediate(root);
  // The container must notice that the instance is gone and throw, instead of returning a
  // reference to a destroyed component.
  EXPECT_THROW(c.Resolve<Needy>(), InjectionError);
}

TEST_F(ContainerTest, AnInstallerArrivingAfterItsSceneInstalledIsReportedAndIgnored) {
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  // This object is active, so its scene installs at once and the next installer comes too late.
  // That one is logged rather than thrown, and the count of "installer ran" stays at 1.
  world.CreateObject("first").AddComponent<TestInstaller>();
  testing_support::LogCapture log;
  world.CreateObject("second").AddComponent<TestInstaller>();
  EXPECT_EQ(std::count(events.begin(), events.end(), "installer ran"), 1);
  EXPECT_TRUE(log.Contains("arrived after its scene finished installing"));
}

// Services of a second scene: enough of them that binding them moves the container's list.
template <int N>
struct Extra {};
struct ManyInstaller : engine::di::Installer {
  // The sequence carries 0 to 47, and the fold in the overload below binds Extra<0> to Extra<47>,
  // 48 distinct types.
  void InstallBindings(Container& c) override { Bind(c, std::make_integer_sequence<int, 48>{}); }
  template <int... N>
  void Bind(Container& c, std::integer_sequence<int, N...>) {
    (c.Bind<Extra<N>>(), ...);
  }
};
// Bound by instance and non-lazy in the first scene; being injected, it brings in a second
// scene, whose installers run in the middle of that injection.
struct SceneLoader : engine::Component, Injectable {
  void Inject(Container& c) override {
    auto& root = world().CreateObject("second scene");
    root.SetActive(false);
    // A scene id of its own, set before activation, makes this a new scene with its own installer
    // run; an installer added to a scene that has finished would be ignored.
    root.SetSceneId(2);
    root.AddComponent<ManyInstaller>();
    root.SetActive(true);
    // Asks for the last of the 48 while still inside the outer injection, so it shows that the
    // nested install has fully finished by now.
    extraResolved = c.TryResolve<Extra<47>>() != nullptr;
  }
  bool extraResolved = false;
};
struct LoaderInstaller : engine::di::Installer {
  // Dereferenced without a check, so it must be set before the object is activated.
  engine::Handle<SceneLoader> loader;
  void InstallBindings(Container& c) override { c.BindInstance<SceneLoader>(*loader.Get()).NonLazy(); }
};

TEST_F(ContainerTest, AnInjectionThatInstallsAnotherSceneLeavesTheBindingBeingMadeIntact) {
  testing_support::TestWorld world;
  world.AddSystem<engine::di::Context>(world);
  auto& root = world.CreateObject("first scene");
  root.SetActive(false);
  root.SetSceneId(1);
  auto& loader = root.AddComponent<SceneLoader>();
  root.AddComponent<LoaderInstaller>().loader = &loader;
  root.SetActive(true);
  EXPECT_TRUE(loader.extraResolved);
  auto& c = engine::di::Context::Of(world)->container();
  // The outer binding was in the middle of being made when the list grew; it must still lead to
  // the same loader.
  EXPECT_EQ(&c.Resolve<SceneLoader>(), &loader);
  EXPECT_TRUE(c.HasBinding<Extra<0>>());
}

// The first installer of a scene takes the second one's object away before it runs.
struct RemovingInstaller : engine::di::Installer {
  engine::Handle<engine::GameObject> victim;
  void InstallBindings(Container&) override {
    gEvents->push_back("removing installer ran");
    // Get gives null once the object is gone, so a repeated run would do nothing.
    if (engine::GameObject* g = victim.Get()) world().DestroyImmediate(*g);
  }
};
struct RemovedInstaller : engine::di::Installer {
  void InstallBindings(Container&) override { gEvents->push_back("removed installer ran"); }
};

TEST_F(ContainerTest, AnInstallerDestroyedByAnEarlierOneDoesNotRun) {
  testing_support::TestWorld world;
  auto& ctx = world.AddSystem<engine::di::Context>(world);
  auto& first = world.CreateObject("first");
  first.SetActive(false);
  first.SetSceneId(3);
  auto& second = world.CreateObject("second");
  second.SetActive(false);
  second.SetSceneId(3);
  // Added before the other installer, yet the expected list holds only if the one on the first
  // object runs first; otherwise this one would have logged too.
  second.AddComponent<RemovedInstaller>();
  first.AddComponent<RemovingInstaller>().victim = &second;
  ctx.InstallScene(3);  // as a scene loader does before waking the scene
  EXPECT_EQ(events, (std::vector<std::string>{"removing installer ran"}));
}

}  // namespace
