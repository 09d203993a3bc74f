// Every kind of wait, and every way a routine ends.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/support/TestWorld.h"

using engine::Component;
using engine::Routine;
using testing_support::TestWorld;

namespace {

// A component that runs whatever routine a test hands it.
class Host : public Component {
 public:
  // The factory is called and its routine started before this returns, so a test's lambda may
  // capture locals by reference: the captures serve only to build the routine, whose parameters
  // are copied into its own frame.
  engine::RoutineHandle Run(std::function<Routine()> make) { return StartRoutine(make()); }
  int stepsSeen = 0;
};

// Counts one before each wait and one after the last, so n waits give n + 1. The first increment
// needs no wait: with n = 3 the counter is 1 when the start call returns and 4 after three
// resumptions. The counter is a plain pointer and must outlive the routine.
Routine CountPhysicsSteps(int* counter, int n) {
  for (int i = 0; i < n; ++i) {
    ++*counter;
    co_await engine::NextPhysicsStep();
  }
  ++*counter;
}

// Coroutines take what they need as parameters: a lambda coroutine's captures would die
// with the lambda while the routine still runs.
// (Two coroutines rather than co_await in both branches of an if: clang 14 crashes on that at -O2.)
Routine WaitScaledThenSet(double seconds, bool* done) {
  co_await engine::Seconds{seconds};
  *done = true;
}
Routine WaitRealThenSet(double seconds, bool* done) {
  co_await engine::RealSeconds{seconds};
  *done = true;
}
// Not a coroutine itself: it picks which of the two to create and passes that Routine on.
Routine WaitThenSet(bool real, double seconds, bool* done) {
  return real ? WaitRealThenSet(seconds, done) : WaitScaledThenSet(seconds, done);
}

// The condition is taken by value, so it lives in the coroutine's frame until it is moved into the
// wait.
Routine WaitUntilThenSet(std::function<bool()> condition, bool* done) {
  co_await engine::Until{std::move(condition)};
  *done = true;
}

// The first step runs before the start call has returned the handle, so *self is not yet assigned
// then; by the third step it is.
Routine StopsItselfOnThirdStep(engine::RoutineHandle* self, int* steps) {
  for (;;) {
    ++*steps;
    // Stop is called from inside the running body, so control comes back here and goes on to the
    // wait below, which must then never resume.
    if (*steps == 3) self->Stop();
    co_await engine::NextPhysicsStep();
  }
}

Routine Nothing() { co_return; }

// Waits a frame first, so that the throw happens while the world is advancing the routine and not
// inside the start call.
Routine ThrowsNextFrame() {
  co_await engine::NextFrame();
  throw std::runtime_error("boom");
}

}  // namespace

TEST(Routine, FirstStepRunsInsideTheStartCall) {
  TestWorld world;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  int count = 0;
  host.Run([&] { return CountPhysicsSteps(&count, 3); });
  EXPECT_EQ(count, 1);
  world.Frames(3);
  EXPECT_EQ(count, 4);
}

TEST(Routine, PhysicsStepWaitsResumeOncePerStepAndNeverAtTimeScaleZero) {
  TestWorld world;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  int count = 0;
  host.Run([&] { return CountPhysicsSteps(&count, 100); });
  // Five frames of 0.01 s make 0.05 s, which holds two whole steps of 0.02 s, so the count goes
  // from 1 to 3.
  world.Frames(5, 0.01);  // half a step per frame
  EXPECT_EQ(count, 1 + 2);
  world.time().SetTimeScale(0);
  world.Frames(10);
  EXPECT_EQ(count, 3);
  world.time().SetTimeScale(1);
  world.Frame(0.1);  // five steps in one frame
  EXPECT_EQ(count, 8);
}

TEST(Routine, AWaitStartedInsideAPhysicsStepResumesAfterTheNextStep) {
  // Started from OnPhysicsStep: the step it starts in does not count.
  struct Starter : Component {
    int* counter = nullptr;
    bool started = false;
    void OnPhysicsStep() override {
      // OnPhysicsStep is called again on later steps; without this guard another routine would
      // start there and add to the same counter.
      if (!started) {
        started = true;
        StartRoutine(CountPhysicsSteps(counter, 10));
      }
    }
  };
  TestWorld world;
  int count = 0;
  auto& s = world.CreateObject("s").AddComponent<Starter>();
  s.counter = &count;
  world.Frame();
  EXPECT_EQ(count, 1);
  world.Frame();
  EXPECT_EQ(count, 2);
}

TEST(Routine, ScaledAndRealSecondsUnderTimeScales) {
  struct Case {
    float scale;
    bool real;
    int framesToResume;  // 0.02 s frames for a 0.1 s wait
  };
  // At scale 0.5 a 0.02 s frame passes only 0.01 s of scaled time, so 0.1 s takes ten frames. Real
  // time ignores the scale and takes five frames even at 0.
  for (const Case c : {Case{1, false, 5}, Case{0.5f, false, 10}, Case{1, true, 5}, Case{0.5f, true, 5}, Case{0, true, 5}}) {
    TestWorld world;
    world.time().SetTimeScale(c.scale);
    auto& host = world.CreateObject("h").AddComponent<Host>();
    bool done = false;
    host.Run([&] { return WaitThenSet(c.real, 0.1, &done); });
    // Looking one frame early and again on the expected frame pins the wait to an exact number of
    // frames, not just to an upper limit.
    world.Frames(c.framesToResume - 1);
    EXPECT_FALSE(done) << "scale " << c.scale << (c.real ? " real" : " scaled");
    world.Frame();
    EXPECT_TRUE(done) << "scale " << c.scale << (c.real ? " real" : " scaled");
  }
  // Scaled seconds never pass at time scale 0.
  TestWorld world;
  world.time().SetTimeScale(0);
  auto& host = world.CreateObject("h").AddComponent<Host>();
  bool done = false;
  host.Run([&] { return WaitThenSet(false, 0.1, &done); });
  world.Frames(100);
  EXPECT_FALSE(done);
}

TEST(Routine, UntilChecksOncePerFrameFromTheNextFrame) {
  TestWorld world;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  int checks = 0;
  bool flag = true;
  bool done = false;
  host.Run([&] {
    return WaitUntilThenSet(
        [&] {
          // Turns true on the third call, so the routine must finish in the third frame, and
          // checks shows how often it was asked.
          ++checks;
          return flag && checks >= 3;
        },
        &done);
  });
  EXPECT_EQ(checks, 0);
  world.Frames(2);
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(done);
  world.Frame();
  EXPECT_TRUE(done);
  // Once the condition has held it is not called again, so checks stays at 3.
  world.Frame();
  EXPECT_EQ(checks, 3);
}

TEST(Routine, StoppingOneAllAndByDeactivation) {
  TestWorld world;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  int a = 0, b = 0;
  auto ha = host.Run([&] { return CountPhysicsSteps(&a, 100); });
  auto hb = host.Run([&] { return CountPhysicsSteps(&b, 100); });
  // Both counters are 1 from their start calls and 2 after this frame; the next frame moves only
  // b, to 3.
  world.Frame();
  ha.Stop();
  EXPECT_FALSE(ha.IsRunning());
  world.Frame();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 3);
  ha.Stop();  // again: harmless

  host.StopAllRoutines();
  EXPECT_FALSE(hb.IsRunning());
  world.Frames(2);
  EXPECT_EQ(b, 3);

  // Deactivating the object ends its routines; reactivating does not bring them back.
  int c = 0;
  // The start call alone brings c to 1, and the object goes inactive before a step can add to it.
  auto hc = host.Run([&] { return CountPhysicsSteps(&c, 100); });
  host.gameObject().SetActive(false);
  EXPECT_FALSE(hc.IsRunning());
  host.gameObject().SetActive(true);
  world.Frames(3);
  EXPECT_EQ(c, 1);

  // Disabling only the component does not stop them.
  int d = 0;
  host.Run([&] { return CountPhysicsSteps(&d, 100); });
  host.SetEnabled(false);
  world.Frames(2);
  EXPECT_EQ(d, 3);
}

TEST(Routine, ARoutineCanStopItselfAndFinishedHandlesAreHarmless) {
  TestWorld world;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  // Declared before the routine starts because the routine keeps its address.
  engine::RoutineHandle self;
  int steps = 0;
  self = host.Run([&] { return StopsItselfOnThirdStep(&self, &steps); });
  world.Frames(5);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(self.IsRunning());

  // Nothing ends inside the start call, so the handle that comes back is already a finished one.
  auto finished = host.Run(Nothing);
  EXPECT_FALSE(finished.IsRunning());
  finished.Stop();
}

TEST(Routine, DestroyingTheOwnerEndsItsRoutines) {
  TestWorld world;
  auto& go = world.CreateObject("h");
  auto& host = go.AddComponent<Host>();
  int count = 0;
  auto h = host.Run([&] { return CountPhysicsSteps(&count, 100); });
  // Destroy does not act at once: the count is 1 from the start call and still reaches 2 in the
  // next frame.
  world.Destroy(go);
  world.Frame();  // the step of the destruction frame still runs
  EXPECT_EQ(count, 2);
  EXPECT_FALSE(h.IsRunning());
  world.Frames(3);
  EXPECT_EQ(count, 2);
  // The world's own list must drop the routine too, not only the handle report it as ended.
  EXPECT_EQ(world.routines().RunningCount(), 0u);
}

TEST(Routine, InvokeCallsLaterUnlessTheOwnerIsGone) {
  TestWorld world;
  auto& go = world.CreateObject("h");
  auto& host = go.AddComponent<Host>();
  int calls = 0;
  host.Invoke([&] { ++calls; }, 0.05f);
  // Two frames add up to 0.04 s, short of 0.05 s; the third reaches 0.06 s and makes the call.
  world.Frames(2);
  EXPECT_EQ(calls, 0);
  world.Frames(1);
  EXPECT_EQ(calls, 1);
  host.Invoke([&] { ++calls; }, 0.05f);
  world.Destroy(go);
  // These frames cover 0.1 s, twice the delay, so a call still pending would have shown up.
  world.Frames(5);
  EXPECT_EQ(calls, 1);
}

TEST(Routine, AnExceptionEndsTheRoutineWithALogLine) {
  TestWorld world;
  testing_support::LogCapture log;
  auto& host = world.CreateObject("h").AddComponent<Host>();
  auto h = host.Run(ThrowsNextFrame);
  // The exception must stay inside the world's update: if it left Frames, the test itself would
  // fail.
  world.Frames(2);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(log.Contains("boom"));
}
