/*
 * Checks how a SignalBus delivers signals to handlers subscribed by type or by interface, and what
 * happens when handlers, components or the bus itself go away. Fire reaches the handlers of the
 * run-time type, while Broadcast goes on to the interfaces that type lists. Handlers append to a
 * log in the order they are called, so most tests compare the whole log with the expected
 * sequence. Types must be declared before they are used, which the BusTest fixture does for its
 * three signals.
 */
#include "engine/di/SignalBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::di::InterfaceList;
using engine::di::SignalBus;
using engine::di::UndeclaredSignalError;

// Ping and Pong inherit this alias and so list IMarker without naming it; Both replaces it with a
// longer list. The virtual destructor makes the type polymorphic, which dynamic_cast and the
// lookup of a run-time type depend on.
struct IMarker {
  using SignalInterfaces = InterfaceList<IMarker>;
  virtual ~IMarker() = default;
};
struct IOther {
  virtual ~IOther() = default;
};
struct Ping : IMarker {
  int value = 7;  // what a fresh signal carries
  Ping() = default;
  explicit Ping(int v) : value(v) {}
};
struct Pong : IMarker {};
// Lists two interfaces; IOther comes second in the class, so the cast must adjust the pointer.
struct Both : IMarker, IOther {
  using SignalInterfaces = InterfaceList<IMarker, IOther>;
};
// Inherits the interface list but is never declared, so it can be passed as an IMarker and still
// be unknown to the bus.
struct Undeclared : IMarker {};

// Writes each call to a log owned by the test, with its name in front, so that two recorders can
// be told apart. The log must outlive it.
struct Recorder {
  std::vector<std::string>* log;
  std::string name;
  void OnPing(const Ping& p) { log->push_back(name + ":ping" + std::to_string(p.value)); }
  // Takes no argument: a handler may leave out the signal it was called for.
  void OnPingBare() { log->push_back(name + ":bare"); }
  void OnMarker(const IMarker& m) {
    log->push_back(name + ":marker:" + (dynamic_cast<const Ping*>(&m) ? "Ping" : dynamic_cast<const Both*>(&m) ? "Both" : "other"));
  }
  // The cast back to Both works only if o really refers to the IOther part of the object, so a
  // wrongly adjusted pointer would not give the expected entry.
  void OnOther(const IOther& o) { log->push_back(name + (dynamic_cast<const Both*>(&o) ? ":other:Both" : ":other:?")); }
};

class BusTest : public ::testing::Test {
 protected:
  BusTest() {
    bus.DeclareSignalWithInterfaces<Ping>();
    bus.DeclareSignalWithInterfaces<Pong>();
    bus.DeclareSignalWithInterfaces<Both>();
  }
  SignalBus bus;
  std::vector<std::string> log;
};

TEST_F(BusTest, BroadcastReachesTheTypeThenItsInterfacesWhilePlainFireReachesTheTypeOnly) {
  Recorder a{&log, "a"}, b{&log, "b"};
  bus.Subscribe<IMarker>(&a, &Recorder::OnMarker);  // subscribed first, still runs after the type's handlers
  bus.Subscribe<Ping>(&b, &Recorder::OnPing);
  bus.Subscribe<Ping>(&a, &Recorder::OnPingBare);

  bus.Broadcast(Ping(3));
  // Among handlers of the same type the order is that of subscription: b before a.
  EXPECT_EQ(log, (std::vector<std::string>{"b:ping3", "a:bare", "a:marker:Ping"}));

  log.clear();
  bus.Fire(Ping(4));
  EXPECT_EQ(log, (std::vector<std::string>{"b:ping4", "a:bare"}));

  // Plain fire of an object known only by its base goes to its run-time type.
  log.clear();
  const Ping p(5);
  const IMarker& asBase = p;
  // The static type here is IMarker, but Ping's handlers are called and a's marker handler is not,
  // since Fire leaves interfaces out.
  bus.Fire(asBase);
  EXPECT_EQ(log, (std::vector<std::string>{"b:ping5", "a:bare"}));
  log.clear();
  bus.Broadcast(asBase);
  EXPECT_EQ(log, (std::vector<std::string>{"b:ping5", "a:bare", "a:marker:Ping"}));
}

TEST_F(BusTest, EveryListedInterfaceGetsTheSignalAtItsOwnAddress) {
  Recorder a{&log, "a"};
  bus.Subscribe<IOther>(&a, &Recorder::OnOther);
  bus.Subscribe<IMarker>(&a, &Recorder::OnMarker);
  bus.Broadcast<Both>();
  // IOther was subscribed first but is called second: the order comes from the signal's interface
  // list, not from the subscriptions.
  EXPECT_EQ(log, (std::vector<std::string>{"a:marker:Both", "a:other:Both"}));
}

TEST_F(BusTest, FreshBroadcastCarriesConstructorDefaults) {
  Recorder a{&log, "a"};
  bus.Subscribe<Ping>(&a, &Recorder::OnPing);
  // With no argument the bus builds the Ping itself, so the handler sees the default value 7.
  bus.Broadcast<Ping>();
  EXPECT_EQ(log, (std::vector<std::string>{"a:ping7"}));
}

TEST_F(BusTest, UndeclaredTypesAreErrorsOnEveryOperation) {
  Recorder a{&log, "a"};
  SignalBus empty;
  EXPECT_THROW(empty.Subscribe<Ping>(&a, &Recorder::OnPing), UndeclaredSignalError);
  EXPECT_THROW(empty.Broadcast(Ping(1)), UndeclaredSignalError);
  EXPECT_THROW(empty.Broadcast<Ping>(), UndeclaredSignalError);
  const Undeclared u;
  // IMarker is known to this bus as an interface, yet both calls fail because the run-time type is
  // what has to be declared.
  const IMarker& base = u;
  EXPECT_THROW(bus.Fire(base), UndeclaredSignalError);
  EXPECT_THROW(bus.Broadcast(base), UndeclaredSignalError);
  try {
    empty.Broadcast<Ping>();
  } catch (const UndeclaredSignalError& e) {
    EXPECT_NE(std::string(e.what()).find("Ping"), std::string::npos) << e.what();
  }
  // Declaring without interfaces leaves the interface undeclared.
  SignalBus plain;
  plain.DeclareSignal<Ping>();
  EXPECT_THROW(plain.Subscribe<IMarker>(&a, &Recorder::OnMarker), UndeclaredSignalError);
  // An interface that was not declared is skipped in a broadcast; only subscribing to it is an
  // error.
  EXPECT_NO_THROW(plain.Broadcast(Ping(1)));
}

TEST_F(BusTest, AnEqualHandlerUnsubscribesExactlyThatHandler) {
  Recorder a{&log, "a"}, b{&log, "b"};
  bus.Subscribe<Ping>(&a, &Recorder::OnPing);
  bus.Subscribe<Ping>(&a, &Recorder::OnPingBare);
  bus.Subscribe<Ping>(&b, &Recorder::OnPing);
  // A newly made pair, equal to the subscribed one.
  auto method = &Recorder::OnPing;
  // A handler is matched by object and method together: a's other method and b's use of the same
  // method both stay, leaving two of three.
  bus.Unsubscribe<Ping>(&a, method);
  bus.Broadcast(Ping(1));
  EXPECT_EQ(log, (std::vector<std::string>{"a:bare", "b:ping1"}));
  // Unsubscribing something never subscribed changes nothing.
  bus.Unsubscribe<Ping>(&a, &Recorder::OnPing);
  EXPECT_EQ(bus.HandlerCount<Ping>(), 2u);
}

TEST_F(BusTest, HandlersMayFireSubscribeAndUnsubscribeWhileBeingCalled) {
  struct Chain {
    SignalBus* bus;
    std::vector<std::string>* log;
    Recorder* late;
    Recorder* victim;
    void OnPing(const Ping& p) {
      log->push_back("chain:" + std::to_string(p.value));
      // Only the first signal changes the subscriptions; on Ping(2) the handler just logs, so the
      // second broadcast shows the result of the first.
      if (p.value == 1) {
        bus->Broadcast<Pong>();  // re-entrant, delivered before this handler returns
        bus->Subscribe<Ping>(late, &Recorder::OnPingBare);
        bus->Unsubscribe<Ping>(victim, &Recorder::OnPing);
      }
    }
    void OnPong() { log->push_back("chain:pong"); }
  };
  Recorder late{&log, "late"}, victim{&log, "victim"};
  Chain chain{&bus, &log, &late, &victim};
  bus.Subscribe<Ping>(&chain, &Chain::OnPing);
  // Subscribed after chain, so it is still waiting its turn when chain removes it during the same
  // delivery.
  bus.Subscribe<Ping>(&victim, &Recorder::OnPing);
  bus.Subscribe<Pong>(&chain, &Chain::OnPong);

  bus.Broadcast(Ping(1));
  // The new handler waits for the next fire; the removed one is not called any more.
  EXPECT_EQ(log, (std::vector<std::string>{"chain:1", "chain:pong"}));
  log.clear();
  bus.Broadcast(Ping(2));
  EXPECT_EQ(log, (std::vector<std::string>{"chain:2", "late:bare"}));
}

// As a Component it has a lifetime the bus can follow, so the tests never unsubscribe it by hand.
struct Listener : engine::Component {
  std::vector<std::string>* log = nullptr;
  engine::GameObject* other = nullptr;  // destroyed from inside the handler when set
  void OnPing(const Ping& p) {
    log->push_back(gameObject().Name() + ":" + std::to_string(p.value));
    if (other) world().DestroyImmediate(*other);
  }
};

TEST_F(BusTest, HandlersOfDestroyedComponentsAreNeverCalled) {
  testing_support::TestWorld world;
  auto& first = world.CreateObject("first");
  auto& second = world.CreateObject("second");
  auto& third = world.CreateObject("third");
  auto& l1 = first.AddComponent<Listener>();
  auto& l2 = second.AddComponent<Listener>();
  auto& l3 = third.AddComponent<Listener>();
  for (Listener* l : {&l1, &l2, &l3}) {
    l->log = &log;
    bus.Subscribe<Ping>(l, &Listener::OnPing);
  }
  // second is next in line when it is destroyed, so the delivery has to pass over it and still go
  // on to third.
  l1.other = &second;  // the first handler destroys the second one's object mid-delivery
  bus.Broadcast(Ping(1));
  EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third:1"}));

  log.clear();
  // other is a raw pointer to an object that no longer exists; left set, the next delivery would
  // destroy it again.
  l1.other = nullptr;
  world.Destroy(third);
  // Destroy is deferred, so a frame must pass before third's handler is gone.
  world.Frame();
  bus.Broadcast(Ping(2));
  EXPECT_EQ(log, (std::vector<std::string>{"first:2"}));
  // The handlers of both destroyed components are removed from the count, not merely passed over.
  EXPECT_EQ(bus.HandlerCount<Ping>(), 1u);
}

// A handler may destroy the bus (the scene that owns it unloads): delivery stops there, the
// handlers' functions live until it unwinds, and no interface handler runs on a freed bus.
TEST(Bus, AHandlerThatDestroysTheBusEndsTheDelivery) {
  auto bus = std::make_unique<SignalBus>();
  bus->DeclareSignalWithInterfaces<Ping>();
  std::vector<std::string> log;
  // Captured by value in the first handler, so its use count shows whether the bus still holds
  // that function.
  auto token = std::make_shared<int>(0);
  bus->Subscribe<Ping>([&, token](const Ping&) {
    log.push_back("first");
    // Destroys the bus while its Broadcast is still on the stack below this handler.
    bus.reset();
    log.push_back(std::to_string(*token));  // its own captures are still there
  });
  bus->Subscribe<Ping>([&](const Ping&) { log.push_back("second"); });
  bus->Subscribe<IMarker>([&](const IMarker&) { log.push_back("marker"); });
  bus->Broadcast<Ping>();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "0"}));
  // Only the test's own copy remains: the handler's function was kept until the delivery unwound
  // and then freed, not leaked.
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(BusTest, FreeHandlersFollowTheirOwner) {
  testing_support::TestWorld world;
  auto& owner = world.CreateObject("owner");
  auto& c = owner.AddComponent<Listener>();
  int calls = 0;
  // A lambda has no object for the bus to follow, so the owning component is passed along with it.
  const auto id = bus.Subscribe<Ping>([&](const Ping&) { ++calls; }, &c);
  bus.Broadcast<Ping>();
  world.DestroyImmediate(owner);
  // The owner is gone, so this broadcast leaves calls at 1 without an Unsubscribe.
  bus.Broadcast<Ping>();
  EXPECT_EQ(calls, 1);
  int other = 0;
  // Lambdas cannot be compared for equality, so the returned id is what identifies this handler
  // for removal.
  const auto id2 = bus.Subscribe<Ping>([&](const Ping&) { ++other; });
  bus.Unsubscribe<Ping>(id2);
  bus.Broadcast<Ping>();
  EXPECT_EQ(other, 0);
  (void)id;
}

}  // namespace
