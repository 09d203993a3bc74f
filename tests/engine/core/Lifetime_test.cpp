// Lifetimes: destroying from inside the frame loop, from destruction calls and from events;
// what routines and tasks may await, and what happens to waits whose target goes away.

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "tests/support/TestWorld.h"

using engine::Component;
using engine::GameObject;
using engine::Handle;
using testing_support::TestWorld;

namespace {

// Runs a hook from the step the test picks; logs every call it receives.
struct Hooked : Component {
  std::vector<std::string>* log = nullptr;
  std::string name;
  std::function<void(Hooked&)> onFrame, onDestroy, onDisable;
  engine::Event<int> raised;
  void OnFrame() override {
    if (log) log->push_back(name);
    if (onFrame) onFrame(*this);
  }
  void OnDisable() override {
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    if (log) log->push_back(name + ":destroy");
    if (onDestroy) onDestroy(*this);
  }
};

Hooked& MakeHooked(TestWorld& w, std::vector<std::string>& log, const std::string& name, engine::Transform* parent = nullptr) {
  auto& h = w.CreateObject(name, parent).AddComponent<Hooked>();
  h.log = &log;
  h.name = name;
  return h;
}

int Count(const std::vector<std::string>& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

}  // namespace

// Destroying at once from inside the frame: what is destroyed never runs again, what is not
// runs exactly once, and nothing queued for the end of the frame reaches freed memory.
TEST(Lifetime, DestroyImmediateInsideTheFrameTakesItOutOfEveryList) {
  struct Case {
    const char* what;
    std::function<void(TestWorld&, Hooked& a, Hooked& b, Hooked& c)> act;  // run from a's OnFrame
  };
  const std::vector<Case> cases = {
      {"a later component", [](TestWorld& w, Hooked&, Hooked& b, Hooked&) { w.DestroyImmediate(b.gameObject()); }},
      {"itself", [](TestWorld& w, Hooked& a, Hooked&, Hooked&) { w.DestroyImmediate(a.gameObject()); }},
      {"something already queued for the end of the frame",
       [](TestWorld& w, Hooked&, Hooked& b, Hooked&) {
         w.Destroy(b.gameObject());
         w.Destroy(b);
         w.DestroyImmediate(b.gameObject());
       }},
      {"two in a row, the second already gone",
       [](TestWorld& w, Hooked&, Hooked& b, Hooked&) {
         GameObject& g = b.gameObject();
         w.DestroyImmediate(g);
         w.DestroyImmediate(g);  // ended, memory still held until the frame ends: does nothing
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> log;  // outlives the world: last calls write to it
    TestWorld w;
    Hooked& a = MakeHooked(w, log, "a");
    Hooked& b = MakeHooked(w, log, "b");
    Hooked& c = MakeHooked(w, log, "c");
    Handle<Hooked> hb(b);
    w.Frame();
    log.clear();
    bool once = false;
    a.onFrame = [&](Hooked& self) {
      if (std::exchange(once, true)) return;
      k.act(w, self, b, c);
    };
    w.Frame();
    const bool itself = std::string(k.what) == "itself";
    EXPECT_EQ(hb.IsNull(), !itself);
    EXPECT_EQ(Count(log, "b"), itself ? 1 : 0);
    EXPECT_EQ(Count(log, "c"), 1);
    EXPECT_LE(Count(log, "b:destroy"), 1);
    w.Frames(2);
    EXPECT_EQ(Count(log, "c"), 3);
  }
}

// A handler that destroys the event's owner at once, inside and outside the frame.
TEST(Lifetime, AnEventWhoseOwnerIsDestroyedByAHandlerStopsThere) {
  for (bool inFrame : {false, true}) {
    SCOPED_TRACE(inFrame ? "inside the frame" : "outside the frame");
    std::vector<std::string> log;  // outlives the world: last calls write to it
    TestWorld w;
    Hooked& raiser = MakeHooked(w, log, "raiser");
    Hooked& first = MakeHooked(w, log, "first");
    Hooked& second = MakeHooked(w, log, "second");
    raiser.raised.Subscribe([&](int) { w.DestroyImmediate(raiser.gameObject()); }, &first);
    raiser.raised.Subscribe([&](int) { log.push_back("after"); }, &second);
    w.Frame();
    if (inFrame) {
      bool once = false;
      raiser.onFrame = [&](Hooked& self) {
        if (!std::exchange(once, true)) self.raised.Invoke(1);
      };
      w.Frame();
    } else {
      raiser.raised.Invoke(1);
    }
    // Inside the frame the event's memory stays until the frame ends, so the raise goes on to
    // the handlers that are still alive; outside it the event is gone and the raise stops.
    EXPECT_EQ(Count(log, "after"), inFrame ? 1 : 0);
    EXPECT_EQ(Count(log, "raiser:destroy"), 1);
    w.Frame();
  }
}

// Last calls that destroy: another component of the same object, the object again, a
// sibling's object at once; each component's last call runs once and nothing is freed twice.
TEST(Lifetime, DestroyingFromADestructionCall) {
  struct Case {
    const char* what;
    bool immediate;
  };
  for (const Case k : {Case{"deferred", false}, Case{"immediate", true}}) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> log;  // outlives the world: last calls write to it
    TestWorld w;
    Hooked& a = MakeHooked(w, log, "a");
    auto& b = a.gameObject().AddComponent<Hooked>();
    b.log = &log;
    b.name = "b";
    Hooked& other = MakeHooked(w, log, "other");
    a.onDestroy = [&](Hooked&) {
      w.Destroy(b);               // on an object already being destroyed
      w.Destroy(a.gameObject());  // again
      w.DestroyImmediate(a.gameObject());
      w.DestroyImmediate(other.gameObject());
    };
    b.onDisable = [&](Hooked& self) { w.Destroy(self); };
    w.Frame();
    if (k.immediate)
      w.DestroyImmediate(a.gameObject());
    else
      w.Destroy(a.gameObject());
    w.Frames(2);
    EXPECT_EQ(Count(log, "a:destroy"), 1);
    EXPECT_EQ(Count(log, "b:destroy"), 1);
    EXPECT_EQ(Count(log, "other:destroy"), 1);
    EXPECT_EQ(w.ObjectCount(), 0u);
  }
}

// What is made or moved under an object from its own destruction call goes with it, and a
// destroyed object can no longer be a parent.
TEST(Lifetime, ChildrenAddedWhileTheParentIsDestroyedGoWithIt) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "immediate" : "deferred");
    std::vector<std::string> log;  // outlives the world: last calls write to it
    TestWorld w;
    Hooked& parent = MakeHooked(w, log, "parent");
    GameObject& outsider = w.CreateObject("outsider");
    Handle<GameObject> made, moved(outsider);
    parent.onDestroy = [&](Hooked& self) {
      GameObject& child = w.CreateObject("late", &self.transform());
      child.AddComponent<Hooked>().log = &log;  // never starts: its parent is going
      made = &child;
      outsider.transform().SetParent(&self.transform());
    };
    w.Frame();
    GameObject& p = parent.gameObject();
    if (immediate)
      w.DestroyImmediate(p);
    else
      w.Destroy(p);
    w.Frame();
    EXPECT_TRUE(made.IsNull());
    EXPECT_TRUE(moved.IsNull());
    EXPECT_EQ(w.ObjectCount(), 0u);
    EXPECT_EQ(Count(log, ""), 0);  // the late child never ran a step
    EXPECT_EQ(Count(log, ":destroy"), 0);
  }
  // Ended inside the frame, its memory is still there until the frame ends: parenting to it fails.
  std::vector<std::string> log;
  TestWorld w;
  GameObject& gone = w.CreateObject("gone");
  GameObject& other = w.CreateObject("other");
  Hooked& h = MakeHooked(w, log, "h");
  int checked = 0;
  h.onFrame = [&](Hooked&) {
    if (checked++) return;
    w.DestroyImmediate(gone);
    EXPECT_THROW(w.CreateObject("x", &gone.transform()), std::invalid_argument);
    EXPECT_THROW(other.transform().SetParent(&gone.transform()), std::invalid_argument);
  };
  w.Frames(2);
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(w.ObjectCount(), 2u);
}

// A physics step longer than the per-frame cap still runs once it is due.
TEST(Lifetime, AFixedStepLongerThanTheFrameCapStillRuns) {
  struct Counter : Component {
    int steps = 0;
    void OnPhysicsStep() override { ++steps; }
  };
  for (float step : {0.02f, 0.5f, 1.0f}) {
    SCOPED_TRACE(step);
    TestWorld w;
    w.time().SetFixedDeltaTime(step);
    auto& c = w.CreateObject("c").AddComponent<Counter>();
    w.RunFor(3.0, 0.25);
    const int expected = static_cast<int>(3.0f / step + 1e-3f);
    EXPECT_NEAR(c.steps, expected, 1) << "frames of 0.25 s";
    EXPECT_GE(c.steps, 1);
  }
}

namespace {

struct Owner : Component {};

engine::Task<int> AfterTurns(engine::World& w, int turns, int value) {
  for (int i = 0; i < turns; ++i) co_await w.NextTurn();
  co_return value;
}

engine::Routine AwaitsTask(engine::World& w, int* got, int* after) {
  *got = co_await AfterTurns(w, 2, 7);
  ++*after;
  co_await engine::NextFrame();
  ++*after;
}

engine::Routine AwaitsTurn(engine::World& w, int* after) {
  co_await w.NextTurn();
  ++*after;
}

engine::Task<int> AwaitsAwaiter(engine::World& w) {
  const int v = co_await AfterTurns(w, 3, 3);
  co_return v * 2;
}

// Only the scheduler's waits and continuation awaitables can be awaited in routines and tasks.
template <class P, class A>
concept Awaitable = requires(P& p, A&& a) {
  p.await_transform(std::forward<A>(a));
};
static_assert(Awaitable<engine::Routine::promise_type, engine::Task<int>>);
static_assert(Awaitable<engine::Routine::promise_type, decltype(engine::NextFrame())>);
static_assert(Awaitable<engine::Routine::promise_type, decltype(std::declval<engine::World&>().NextTurn())>);
static_assert(!Awaitable<engine::Routine::promise_type, std::suspend_always>);
static_assert(Awaitable<engine::Task<int>::promise_type, engine::Task<int>>);
static_assert(!Awaitable<engine::Task<int>::promise_type, decltype(engine::NextFrame())>);
static_assert(!Awaitable<engine::Task<int>::promise_type, std::suspend_always>);

}  // namespace

// A routine awaiting a task or the next turn: it finishes and frees its slot when nothing
// stops it, and every way of stopping it while it waits leaves the waits harmless.
TEST(Lifetime, RoutinesAwaitingTasksAndTurnsStopSafely) {
  enum class Stop { None, ByHandle, AllOfOwner, OwnerDestroyed, OwnerDestroyedAtOnce, OwnerDeactivated };
  for (Stop stop :
       {Stop::None, Stop::ByHandle, Stop::AllOfOwner, Stop::OwnerDestroyed, Stop::OwnerDestroyedAtOnce, Stop::OwnerDeactivated}) {
    SCOPED_TRACE(static_cast<int>(stop));
    TestWorld w;
    auto& owner = w.CreateObject("owner").AddComponent<Owner>();
    int got = 0, after = 0, turned = 0;
    engine::RoutineHandle h = owner.StartRoutine(AwaitsTask(w, &got, &after));
    owner.StartRoutine(AwaitsTurn(w, &turned));
    EXPECT_TRUE(h.IsRunning());
    EXPECT_EQ(w.routines().RunningCount(), 2u);
    switch (stop) {
      case Stop::None:
        break;
      case Stop::ByHandle:
        h.Stop();
        break;
      case Stop::AllOfOwner:
        owner.StopAllRoutines();
        break;
      case Stop::OwnerDestroyed:
        w.Destroy(owner.gameObject());
        break;
      case Stop::OwnerDestroyedAtOnce:
        w.DestroyImmediate(owner.gameObject());
        break;
      case Stop::OwnerDeactivated:
        owner.gameObject().SetActive(false);
        break;
    }
    w.Frames(5);
    if (stop == Stop::None) {
      EXPECT_EQ(got, 7);
      EXPECT_EQ(after, 2);
      EXPECT_EQ(turned, 1);
    } else {
      EXPECT_EQ(after, 0);
      // The turn comes at the start of the next frame, before a deferred destruction.
      EXPECT_EQ(turned, stop == Stop::ByHandle || stop == Stop::OwnerDestroyed ? 1 : 0);
    }
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(w.routines().RunningCount(), 0u);
  }
}

// Waits for the next turn that are still pending when the world goes: the waiting tasks are
// cancelled (their frames freed), and so is whoever awaits them.
TEST(Lifetime, TurnsPendingAtWorldDestructionAreCancelled) {
  engine::Task<int> direct, awaiter, done;
  {
    TestWorld w;
    direct = AfterTurns(w, 3, 1);
    awaiter = AwaitsAwaiter(w);
    done = AfterTurns(w, 1, 5);
    { auto dropped = AfterTurns(w, 2, 9); }
    w.Frame();
    ASSERT_TRUE(done.IsCompleted());
    EXPECT_FALSE(direct.IsCompleted());
  }
  EXPECT_TRUE(direct.IsCancelled());
  EXPECT_TRUE(awaiter.IsCancelled());
  EXPECT_THROW(awaiter.Result(), engine::TaskCancelled);
  EXPECT_FALSE(done.IsCancelled());
  EXPECT_EQ(done.Result(), 5);
}

namespace {
// Completes inside its own await_suspend, as an awaitable that finds its result ready may.
struct ResumesAtOnce {
  bool await_ready() const { return false; }
  void await_suspend(engine::Continuation c) { c.Resume(); }
  int await_resume() const { return 4; }
};
engine::Routine RoutineResumedAtOnce(int* out) {
  *out = co_await ResumesAtOnce{};
  *out += co_await ResumesAtOnce{};
}
engine::Task<int> TaskResumedAtOnce() {
  const int a = co_await ResumesAtOnce{};
  co_return a + co_await ResumesAtOnce{};
}
}  // namespace

TEST(Lifetime, AWaitThatCompletesWhileSuspendingResumesOnce) {
  TestWorld w;
  auto& owner = w.CreateObject("owner").AddComponent<Owner>();
  int got = 0;
  engine::RoutineHandle h = owner.StartRoutine(RoutineResumedAtOnce(&got));
  EXPECT_EQ(got, 8);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(w.routines().RunningCount(), 0u);
  auto t = TaskResumedAtOnce();
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 8);
}

TEST(Lifetime, ARoutineHandleThatOutlivesItsWorldIsHarmless) {
  engine::RoutineHandle h;
  {
    TestWorld w;
    auto& owner = w.CreateObject("owner").AddComponent<Owner>();
    int turned = 0;
    h = owner.StartRoutine(AwaitsTurn(w, &turned));
    EXPECT_TRUE(h.IsRunning());
  }
  EXPECT_FALSE(h.IsRunning());
  h.Stop();
}

// What handles and IsBeingDestroyed answer at each point of a destruction.
TEST(Lifetime, HandlesReadNullOnceTheLastCallsHaveRun) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    std::vector<std::string> log;
    TestWorld w;
    Hooked& a = MakeHooked(w, log, "a");
    Handle<Hooked> ha(a);
    Handle<GameObject> go(a.gameObject());
    bool seenInOwnLastCall = false, beingDestroyedThen = false;
    a.onDestroy = [&](Hooked& self) {
      seenInOwnLastCall = ha.Get() == &self;
      beingDestroyedThen = self.IsBeingDestroyed();
    };
    w.Frame();
    if (immediate) {
      w.DestroyImmediate(a.gameObject());
      EXPECT_TRUE(ha.IsNull());
      EXPECT_TRUE(go.IsNull());
    } else {
      w.Destroy(a.gameObject());
      ASSERT_FALSE(ha.IsNull());  // until the end of the frame
      EXPECT_TRUE(ha->IsBeingDestroyed());
      EXPECT_TRUE(go->IsBeingDestroyed());
      w.Frame();
      EXPECT_TRUE(ha.IsNull());
      EXPECT_TRUE(go.IsNull());
    }
    EXPECT_TRUE(seenInOwnLastCall);
    EXPECT_TRUE(beingDestroyedThen);
  }
}
