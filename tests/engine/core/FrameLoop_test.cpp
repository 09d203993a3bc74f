// The frame order, first-frame steps of copies, destruction at the end of the frame,
// the fixed-step budget and injection before creation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "tests/support/TestWorld.h"

using engine::Component;
using engine::GameObject;
using testing_support::TestWorld;

namespace {

// Small worlds are stepped one frame at a time, and the order of the calls they make is compared
// with a list of strings. Recorder components and RecordingSystem report through Trace, which
// appends to the list g_trace points at and drops the line when no TraceScope is alive. A test
// declares its TraceScope before its world, so the world is torn down first and last calls still
// find the list. Other tests count steps, sample delta times or check handles and injection.
std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

class Recorder : public Component {
 public:
  std::string tag = "r";
  engine::RoutineHandle routine;
  // Describing tag lets a copy take over the template's "copy"; the copy test picks out its lines
  // by that prefix.
  static void Describe(engine::TypeBuilder<Recorder>& t) { t.Field("tag", &Recorder::tag); }

 protected:
  void OnCreate() override { Trace(tag + ".create"); }
  void OnEnable() override { Trace(tag + ".enable"); }
  void OnFirstFrame() override {
    Trace(tag + ".first");
    routine = StartRoutine(Waits());
  }
  void OnPhysicsStep() override { Trace(tag + ".physics"); }
  void OnFrame() override { Trace(tag + ".frame"); }
  void OnAfterFrame() override { Trace(tag + ".after"); }
  void OnDisable() override { Trace(tag + ".disable"); }
  void OnDestroy() override { Trace(tag + ".destroy"); }

 private:
  // Started from OnFirstFrame, it passes its first wait in the physics part of frame 1. The
  // NextFrame wait then skips that frame's OnFrame and resumes after the one in frame 2, and the
  // last line comes after rendering.
  engine::Routine Waits() {
    co_await engine::NextPhysicsStep();
    Trace(tag + ".routine-physics");
    co_await engine::NextFrame();
    Trace(tag + ".routine-frame");
    co_await engine::EndOfFrame();
    Trace(tag + ".routine-end");
  }
};

class RecordingSystem : public engine::System {
 public:
  void OnFrameStart(engine::World&) override { Trace("system.frame-start"); }
  void OnPhysicsStep(engine::World&, float) override { Trace("system.physics"); }
  void OnRender(engine::World&) override { Trace("system.render"); }
};

// One scope at a time: the destructor sets the pointer to null instead of restoring an earlier
// list.
struct TraceScope {
  std::vector<std::string> lines;
  TraceScope() { g_trace = &lines; }
  ~TraceScope() { g_trace = nullptr; }
};

}  // namespace

TEST(FrameLoop, RunsStepsInFrameOrder) {
  TraceScope trace;
  TestWorld world;
  world.AddSystem<RecordingSystem>();
  GameObject& go = world.CreateObject("a");
  go.AddComponent<Recorder>();
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"r.create", "r.enable"}));

  trace.lines.clear();
  world.Frame();  // one physics step per 0.02 s frame
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"system.frame-start", "r.first", "r.physics", "system.physics",
                                                   "r.routine-physics", "r.frame", "r.after", "system.render"}));
  trace.lines.clear();
  world.Frame();
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"system.frame-start", "r.physics", "system.physics", "r.frame",
                                                   "r.routine-frame", "r.after", "system.render", "r.routine-end"}));
  trace.lines.clear();
  world.Destroy(go);
  EXPECT_TRUE(trace.lines.empty()) << "destruction waits for the end of the frame";
  world.Frame();
  ASSERT_GE(trace.lines.size(), 2u);
  EXPECT_EQ(trace.lines[trace.lines.size() - 2], "r.disable");
  EXPECT_EQ(trace.lines.back(), "r.destroy");
}

TEST(FrameLoop, InactiveObjectsWaitForActivationBeforeCreation) {
  TraceScope trace;
  TestWorld world;
  GameObject& parent = world.CreateObject("parent");
  parent.SetActive(false);
  // The child is active itself but sits under an inactive parent, so AddComponent must not create
  // the Recorder; SetActive(true) on the parent then runs both steps within the call, without a
  // frame.
  GameObject& child = world.CreateObject("child", &parent.transform());
  child.AddComponent<Recorder>();
  world.Frame();
  EXPECT_TRUE(trace.lines.empty());
  parent.SetActive(true);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"r.create", "r.enable"}));
  trace.lines.clear();
  parent.SetActive(false);
  EXPECT_EQ(trace.lines, (std::vector<std::string>{"r.disable"}));
}

namespace {
// Makes one copy, either from the physics step or from the frame call; spawned keeps later calls
// from making more. original must be set before the first frame runs, as it is dereferenced then.
class Spawner : public Component {
 public:
  const GameObject* original = nullptr;
  bool spawnInPhysics = false;
  GameObject* spawned = nullptr;

 protected:
  void OnPhysicsStep() override {
    if (spawnInPhysics && !spawned) spawned = &world().Instantiate(*original);
  }
  void OnFrame() override {
    if (!spawnInPhysics && !spawned) spawned = &world().Instantiate(*original);
  }
};
}  // namespace

TEST(FrameLoop, CopiesMadeMidFrameGetTheirFirstFrameBeforeTheirFirstFrameCall) {
  engine::TypeRegistry::Instance().Register<Recorder>("test.Recorder");
  for (bool inPhysics : {false, true}) {
    TraceScope trace;
    TestWorld world;
    GameObject& tmpl = world.CreateTemplate("tmpl");
    // Components on a template run no steps, so each "copy." line in the trace comes from the
    // spawned copy.
    tmpl.AddComponent<Recorder>().tag = "copy";
    auto& spawner = world.CreateObject("spawner").AddComponent<Spawner>();
    spawner.original = &tmpl;
    spawner.spawnInPhysics = inPhysics;
    world.Frame();
    ASSERT_NE(spawner.spawned, nullptr);
    world.Frame();
    std::vector<std::string> copyLines;
    for (auto& l : trace.lines)
      if (l.rfind("copy.", 0) == 0 && l.find("routine") == std::string::npos) copyLines.push_back(l);
    ASSERT_GE(copyLines.size(), 4u);
    EXPECT_EQ(copyLines[0], "copy.create");
    EXPECT_EQ(copyLines[1], "copy.enable");
    EXPECT_EQ(copyLines[2], "copy.first") << (inPhysics ? "spawned in a physics step" : "spawned in a frame call");
    if (inPhysics) {
      // created during the fixed steps: first-frame step, then the same frame's OnFrame
      EXPECT_EQ(copyLines[3], "copy.frame");
    } else {
      // created during OnFrame: nothing more that frame; next frame starts with the first-frame step
      EXPECT_EQ(copyLines[3], "copy.physics");
    }
  }
}

TEST(FrameLoop, DestroyedObjectsStayUntilTheEndOfTheFrameThenReadAsNull) {
  TestWorld world;
  GameObject& go = world.CreateObject("doomed");
  auto& rec = go.AddComponent<Recorder>();
  engine::Handle<GameObject> h(go);
  engine::Handle<Recorder> hc(rec);
  world.Destroy(go);
  EXPECT_TRUE(h) << "still there for the rest of the frame";
  EXPECT_TRUE(go.IsBeingDestroyed());
  world.Frame();
  EXPECT_FALSE(h);
  EXPECT_FALSE(hc);
  EXPECT_EQ(h.Get(), nullptr);
  EXPECT_EQ(world.Find("doomed"), nullptr);
}

TEST(FrameLoop, DelayedDestroyCountsScaledSeconds) {
  TestWorld world;
  GameObject& go = world.CreateObject("later");
  engine::Handle<GameObject> h(go);
  world.time().SetTimeScale(0.5f);
  world.Destroy(go, 0.1f);
  world.Frames(9);  // 0.09 scaled seconds
  EXPECT_TRUE(h);
  // Each 0.02 s frame counts 0.01 at half speed. Eleven frames make 0.11, clearly past the 0.1
  // delay, whereas ten would land on the limit and hang on rounding.
  world.Frames(2);
  EXPECT_FALSE(h);
}

TEST(FrameLoop, FixedStepsFollowScaledTimeAndNeverExceedAThirdOfASecond) {
  struct Counter : Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
  };
  struct Case {
    float scale;
    double frame;
    int frames;
    int expected;
  };
  // With 0.02 s steps, ten 0.02 s frames at half speed hold 0.1 scaled seconds, so 5 steps. The 2
  // s frame is cut to a third of a second: 0.333 / 0.02 is 16.7, so 16 whole steps.
  for (const Case c :
       {Case{1, 0.02, 10, 10}, Case{0.5f, 0.02, 10, 5}, Case{0, 0.02, 10, 0}, Case{1, 0.01, 10, 5}, Case{1, 2.0, 1, 16}}) {
    TestWorld world;
    auto& counter = world.CreateObject("c").AddComponent<Counter>();
    world.Frame(0);  // first-frame step
    world.time().SetTimeScale(c.scale);
    world.Frames(c.frames, c.frame);
    EXPECT_EQ(counter.steps, c.expected) << "scale " << c.scale << " frame " << c.frame;
  }
}

TEST(FrameLoop, InsideAPhysicsStepDeltaTimeIsTheStepLength) {
  struct Probe : Component {
    float inStep = -1, inFrame = -1;
    void OnPhysicsStep() override { inStep = time().DeltaTime(); }
    void OnFrame() override { inFrame = time().DeltaTime(); }
  };
  TestWorld world;
  auto& p = world.CreateObject("p").AddComponent<Probe>();
  world.time().SetTimeScale(0.5f);
  // Each frame lasts 0.05 * 0.5 = 0.025 scaled seconds, enough for at least one step. OnFrame sees
  // that value, OnPhysicsStep the fixed 0.02, which the time scale leaves alone.
  world.Frames(4, 0.05);
  EXPECT_FLOAT_EQ(p.inStep, 0.02f);
  EXPECT_FLOAT_EQ(p.inFrame, 0.025f);
}

namespace {
// Notes what has been injected by the time OnCreate runs, for itself and for its sibling; -1 means
// injection had not happened yet.
class Injected : public Component {
 public:
  int seenAtCreate = -1;
  int injectedValue = -1;
  Injected* sibling = nullptr;
  int siblingValueAtCreate = -1;

 protected:
  void OnCreate() override {
    seenAtCreate = injectedValue;
    if (sibling) siblingValueAtCreate = sibling->injectedValue;
  }
};
}  // namespace

TEST(FrameLoop, AWholeHierarchyIsInjectedBeforeAnyOfItIsCreated) {
  TestWorld world;
  int next = 1;
  world.SetInjector([&](Component& c) {
    if (auto* i = dynamic_cast<Injected*>(&c)) i->injectedValue = next++;
  });
  GameObject& root = world.CreateObject("root");
  // Building under an inactive root holds back creation until both components exist and sibling is
  // set. The injector numbers them 1 and 2; if creation were mixed in with injection, a would
  // still read -1 from b.
  root.SetActive(false);
  auto& a = root.AddComponent<Injected>();
  auto& b = world.CreateObject("child", &root.transform()).AddComponent<Injected>();
  a.sibling = &b;
  root.SetActive(true);
  EXPECT_EQ(a.seenAtCreate, 1);
  EXPECT_EQ(a.siblingValueAtCreate, 2) << "the child was injected before the root was created";
}
