// Assertions on programmer errors: the default handler stops the program with the condition
// and where it failed; a handler set by the program sees every failure first.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Event.h"
#include "tests/support/TestWorld.h"

using engine::Component;
using engine::Handle;
using testing_support::TestWorld;

namespace {

struct Counter : Component {
  int calls = 0;
  void Hit(int) { ++calls; }
};

struct AssertThrown : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns failures into exceptions for the duration of a test, so the rest of the suite keeps
// the aborting default.
class ThrowingAsserts {
 public:
  ThrowingAsserts()
      : _old(engine::SetAssertHandler(
            [](const engine::AssertFailure& f) { throw AssertThrown(std::string(f.message) + " [" + f.condition + "]"); })) {}
  ~ThrowingAsserts() { engine::SetAssertHandler(_old); }

 private:
  engine::AssertHandler _old;
};

}  // namespace

#if SWAYSHOT_ASSERTS

// Death tests fork without starting the test program again: the ARM64 build runs under an
// emulator that cannot start an ARM64 program from inside one.
static void ForkedDeathTests() { GTEST_FLAG_SET(death_test_style, "fast"); }

TEST(AssertDeathTest, DefaultHandlerAbortsNamingTheCheckAndPlace) {
  ForkedDeathTests();
  EXPECT_DEATH(ENGINE_ASSERT(1 + 1 == 3, "arithmetic is broken"),
               "Assert_test.cpp:[0-9]+: assertion failed: arithmetic is broken \\(1 \\+ 1 == 3\\)");
}

TEST(AssertDeathTest, DereferencingADestroyedHandleStopsTheProgram) {
  ForkedDeathTests();
  EXPECT_DEATH(
      {
        TestWorld w;
        auto& c = w.CreateObject("a").AddComponent<Counter>();
        Handle<Counter> h(&c);
        w.DestroyImmediate(c.gameObject());
        w.Step(0.02);
        h->calls = 1;
      },
      "dereferencing a null or destroyed handle");
  EXPECT_DEATH(
      {
        Handle<Counter> none;
        (*none).calls = 1;
      },
      "dereferencing a null or destroyed handle");
}

TEST(AssertDeathTest, UsingAnObjectWithAnotherWorldStopsTheProgram) {
  ForkedDeathTests();
  EXPECT_DEATH(
      {
        TestWorld a;
        TestWorld b;
        b.Destroy(a.CreateObject("x"));
      },
      "the object belongs to another world");
  EXPECT_DEATH(
      {
        TestWorld a;
        TestWorld b;
        b.CreateObject("child", &a.CreateObject("parent").transform());
      },
      "a parent of another world");
}

TEST(Assert, ASetHandlerSeesEachMisuseAndTheDefaultComesBack) {
  ThrowingAsserts throwing;
  TestWorld w;
  auto& c = w.CreateObject("a").AddComponent<Counter>();
  engine::Event<int> ev;
  Counter* none = nullptr;
  EXPECT_THROW(ev.Subscribe(none, &Counter::Hit), AssertThrown);
  EXPECT_THROW(ev.Subscribe(std::function<void(int)>{}), AssertThrown);
  // Stepping the world from inside one of its own calls.
  engine::Event<int> stepper;
  stepper.Subscribe([&](int) { w.Step(0.02); }, &c);
  struct Stepper : Component {
    engine::Event<int>* ev = nullptr;
    bool threw = false;
    void OnFrame() override {
      try {
        ev->Invoke(0);
      } catch (const AssertThrown&) {
        threw = true;
      }
    }
  };
  auto& s = w.CreateObject("s").AddComponent<Stepper>();
  s.ev = &stepper;
  w.Step(0.02);
  EXPECT_TRUE(s.threw);
  // A check that holds calls nobody.
  ENGINE_ASSERT(c.calls == 0, "never fails");
}

#endif
