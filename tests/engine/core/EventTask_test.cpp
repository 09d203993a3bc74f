// Multicast events and asynchronous tasks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "tests/support/TestWorld.h"

using testing_support::TestWorld;

namespace {
// Listener components record their calls in a log owned by the test, and comparing that log shows
// which handlers an Event reached and in which order. The log and, for RemoveSelf, the event
// pointer must be set before a raise, since the handlers dereference them. The later tests run
// small coroutines: a Task completes inside the call if nothing suspends, while one that awaits
// NextTurn moves on when the test runs a world frame.
struct Listener : engine::Component {
  std::vector<std::string>* log = nullptr;
  std::string name;
  engine::Event<int>* ev = nullptr;
  void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
  void OnValueOther(int v) { log->push_back(name + "-other:" + std::to_string(v)); }
  void RemoveSelf(int) {
    log->push_back(name + ":removes");
    ev->Unsubscribe(this, &Listener::RemoveSelf);
    ev->Unsubscribe(this, &Listener::OnValue);
  }
};
}  // namespace

TEST(Event, UnsubscribesByEqualHandlerOnly) {
  TestWorld world;
  std::vector<std::string> log;
  auto& a = world.CreateObject("a").AddComponent<Listener>();
  auto& b = world.CreateObject("b").AddComponent<Listener>();
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  engine::Event<int> ev;
  ev.Subscribe(&a, &Listener::OnValue);
  ev.Subscribe(&a, &Listener::OnValueOther);
  ev.Subscribe(&b, &Listener::OnValue);
  ev.Unsubscribe(&a, &Listener::OnValue);  // same object, same method
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a-other:1", "b:1"}));
  ev.Unsubscribe(&b, &Listener::OnValueOther);  // never subscribed: nothing happens
  EXPECT_EQ(ev.Count(), 2u);
}

TEST(Event, SubscribingAndUnsubscribingDuringDispatch) {
  TestWorld world;
  std::vector<std::string> log;
  engine::Event<int> ev;
  auto& a = world.CreateObject("a").AddComponent<Listener>();
  auto& b = world.CreateObject("b").AddComponent<Listener>();
  a.log = b.log = &log;
  a.name = "a";
  b.name = "b";
  a.ev = &ev;
  ev.Subscribe(&a, &Listener::RemoveSelf);
  ev.Subscribe([&](int v) {
    log.push_back("adds:" + std::to_string(v));
    ev.Subscribe(&b, &Listener::OnValue);  // joins from the next raise
  });
  ev.Subscribe(&a, &Listener::OnValue);  // removed by the first handler before its turn
  ev.Invoke(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:removes", "adds:1"}));
  log.clear();
  // Raise 1 added b once, and the second handler adds it again during raise 2; that new entry
  // waits too, so b is logged once, not twice.
  ev.Invoke(2);
  EXPECT_EQ(log, (std::vector<std::string>{"adds:2", "b:2"}));
}

TEST(Event, HandlersOfDestroyedComponentsAreNeverCalled) {
  TestWorld world;
  std::vector<std::string> log;
  auto& go = world.CreateObject("a");
  auto& a = go.AddComponent<Listener>();
  a.log = &log;
  a.name = "a";
  engine::Event<int> ev;
  ev.Subscribe(&a, &Listener::OnValue);
  world.Destroy(go);
  world.Frame();
  ev.Invoke(3);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(ev.Count(), 0u);
}

// A handler whose owner is gone leaves the event: what it captured is freed at the next raise,
// and an event nobody raises keeps few of them however many owners come and go.
TEST(Event, HandlersOfDestroyedOwnersAreErased) {
  TestWorld world;
  auto token = std::make_shared<int>(0);
  engine::Event<int> raised, idle;
  auto& go = world.CreateObject("owner");
  // The second argument ties the lambda to go, since a lambda names no object itself; its copy of
  // token shows whether the lambda still exists.
  raised.Subscribe([token](int) { ++*token; }, &go);
  raised.Invoke(1);
  EXPECT_EQ(*token, 1);
  world.DestroyImmediate(go);
  raised.Invoke(2);
  EXPECT_EQ(*token, 1);
  EXPECT_EQ(token.use_count(), 1);

  for (int i = 0; i < 200; ++i) {
    auto& o = world.CreateObject("short-lived");
    idle.Subscribe([token](int) {}, &o);
    world.DestroyImmediate(o);
  }
  EXPECT_EQ(idle.Count(), 0u);
  // Fewer than 40 references, one of them the test's own, means at most 38 of the 200 captured
  // copies may linger although idle is never raised.
  EXPECT_LT(token.use_count(), 40);
}

namespace {
engine::Task<int> Add(int a, int b) { co_return a + b; }
engine::Task<int> AddTwice(int a) {
  int x = co_await Add(a, a);
  int y = co_await Add(x, 1);
  co_return y;
}
engine::Task<int> Later(engine::World& w, int v) {
  co_await w.NextTurn();
  co_return v;
}
engine::Task<int> Chain(engine::World& w) {
  int a = co_await Later(w, 4);
  int b = co_await Later(w, 5);
  co_return a* b;
}
// Writes through flag a turn later, so the bool must outlive the wait and not just the call.
engine::Task<void> SetAfterATurn(engine::World* w, bool* flag) {
  co_await w->NextTurn();
  *flag = true;
}
// The co_return after the throw is never reached, but it makes the function a coroutine, so the
// exception is stored in the task instead of leaving the call.
engine::Task<void> Fails() {
  throw std::invalid_argument("bad key");
  co_return;
}
}  // namespace

TEST(Task, CompletesInsideTheCallWhenNothingSuspends) {
  // 3 + 3 gives 6, then 6 + 1 gives 7, with each inner task already complete when it is awaited.
  auto t = AddTwice(3);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 7);
}

TEST(Task, YieldsToLaterFramesAndResumesAwaiters) {
  TestWorld world;
  auto t = Chain(world);
  EXPECT_FALSE(t.IsCompleted());
  EXPECT_THROW(t.Result(), std::logic_error);
  // The first frame finishes Later(4), which resumes Chain; Chain then starts Later(5), whose turn
  // comes a frame later, so 4 * 5 = 20 is ready after two frames.
  world.Frame();
  EXPECT_FALSE(t.IsCompleted());
  world.Frame();
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 20);
}

TEST(Task, ErrorsReachTheAwaiterAndDroppedTasksStillFinish) {
  auto f = Fails();
  ASSERT_TRUE(f.IsFaulted());
  EXPECT_THROW(f.Result(), std::invalid_argument);

  TestWorld world;
  bool finished = false;
  { auto dropped = SetAfterATurn(&world, &finished); }
  world.Frame();
  EXPECT_TRUE(finished);
}
