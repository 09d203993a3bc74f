/*
 * Tests how analytics events and user properties travel from a service, through a backend manager
 * that becomes ready asynchronously, into an outbox on disk. The fixture wires both components to
 * one client, and the tests log calls before, during and after readiness, then read the outbox
 * file back to check content and order. Readiness has two stages: a background check publishes the
 * app in real time, and a later world frame raises Initialized, which flushes the queues. Tests
 * therefore wait for the app first and run a frame second. Two further tests cover parameter
 * conversion and signal subscriptions without the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/platform/AnalyticsClient.h"
#include "framework/analytics/AnalyticsBackendManager.h"
#include "framework/analytics/AnalyticsParameterExtensions.h"
#include "framework/analytics/AnalyticsTracker.h"
#include "framework/analytics/BackendAnalyticsManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace {

using Tavrin::AnalyticsBackendManager;
using Tavrin::Services::Analytics::AnalyticsParameter;
using Tavrin::Services::Analytics::Backend::AnalyticsParameterExtensions;
using Tavrin::Services::Analytics::Backend::BackendAnalyticsManager;

// An event as it reached the outbox: its name and its parameters as "name=kind:value".
struct Sent {
  std::string name;
  std::vector<std::string> params;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// Lets a failed comparison print the event as readable text, such as first(n=intValue:1 ).
std::ostream& operator<<(std::ostream& os, const Sent& s) {
  os << s.name << "(";
  for (auto& p : s.params) os << p << " ";
  return os << ")";
}

class AnalyticsService : public ::testing::Test {
 protected:
  AnalyticsService() : client(world.AddSystem<engine::AnalyticsClient>(dir.Path())) {}

  // The backend manager and the service on one object, as the game scene has them.
  void Build(std::shared_ptr<Tavrin::Services::Analytics::AnalyticsSettingsSO> settings = nullptr) {
    // The object stays inactive until both components have their collaborators, and the counter
    // subscribes before activation so that it cannot miss a raise.
    auto& o = world.CreateObject("Analytics");
    o.SetActive(false);
    backend = &o.AddComponent<AnalyticsBackendManager>();
    backend->SetClient(&client);
    backend->SetSettings(std::move(settings));
    backend->Initialized.Subscribe([this] { ++initialized; });
    service = &o.AddComponent<BackendAnalyticsManager>();
    service->SetBackendManager(backend);
    o.SetActive(true);
  }

  // Waits (in real time, no frame) for the check's thread to publish the app.
  void WaitForApp() {
    // Polls up to 500 times with 2 ms sleeps, so a check that never succeeds costs about a second
    // or somewhat more. The fatal assertion below leaves only this helper; the calling test
    // carries on after it.
    for (int i = 0; i < 500 && !backend->App(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_NE(backend->App(), nullptr);
  }

  std::vector<Sent> Outbox() {
    // Opens the file through a separate read-only reader while the client is still alive, so the
    // tests see what was really stored and not the client's own state.
    engine::AnalyticsOutbox reader(dir.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
    std::vector<Sent> out;
    // At most 1000 records are read, far more than any test here writes.
    for (auto& r : reader.Oldest(1000)) {
      Sent s{r.name, {}};
      for (auto& a : nlohmann::json::parse(r.attributes)) {
        // Each value is an object with one member whose key is the kind: key "n" with value
        // {"intValue": "1"} becomes "n=intValue:1". Strings are taken with get because dump would
        // put quotes around them; a number such as 2.5 goes through dump.
        const auto& v = a["value"];
        const auto kind = v.begin().key();
        s.params.push_back(a["key"].get<std::string>() + "=" + kind + ":" +
                           (v.begin()->is_string() ? v.begin()->get<std::string>() : v.begin()->dump()));
      }
      out.push_back(s);
    }
    return out;
  }
  std::vector<std::pair<std::string, std::string>> Properties() {
    engine::AnalyticsOutbox reader(dir.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
    return reader.Properties();
  }

  // Declaration order matters here: the client is created from the world and the directory path,
  // so both must be constructed before it. Destruction runs in reverse, so the world goes before
  // its directory.
  testing_support::TempDir dir;
  testing_support::TestWorld world;
  engine::AnalyticsClient& client;
  // Both pointers are null until Build runs, and the world owns the components they point to.
  AnalyticsBackendManager* backend = nullptr;
  BackendAnalyticsManager* service = nullptr;
  int initialized = 0;
};

TEST_F(AnalyticsService, EventsLoggedBeforeReadinessGoOutInOrderAtInitializedThenTheProperties_AndOneLoggedInBetweenGoesFirst) {
  // Holding the checks keeps the app unpublished through the three frames below, however fast the
  // thread is; unlocking lets the check proceed.
  auto hold = client.HoldChecks();
  Build();
  service->LogEvent("first", {AnalyticsParameter("n", std::int64_t{1})});
  service->SetProperty("tier", "gold");
  service->LogEvent("second", {AnalyticsParameter("x", 2.5), AnalyticsParameter("s", "a")});
  world.Frames(3);
  EXPECT_EQ(backend->App(), nullptr);
  EXPECT_EQ(initialized, 0);
  EXPECT_EQ(service->QueuedEvents(), 2u);

  hold.unlock();
  WaitForApp();
  // The app is there but Initialized waits for the next frame: this one goes straight out.
  service->LogEvent("between", {});
  EXPECT_EQ(initialized, 0);
  world.Frame();
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(service->QueuedEvents(), 0u);
  EXPECT_EQ(service->QueuedProperties(), 0u);
  EXPECT_EQ(Outbox(), (std::vector<Sent>{
                          {"between", {}}, {"first", {"n=intValue:1"}}, {"second", {"x=doubleValue:2.5", "s=stringValue:a"}}}));
  EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"tier", "gold"}}));

  // After the flush every call goes straight out; Initialized never comes again.
  service->LogEvent("later", {});
  world.Frames(3);
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(Outbox().back(), (Sent{"later", {}}));
}

TEST_F(AnalyticsService, AFailedCheckLogsOneErrorNeverRaisesInitializedAndKeepsQueuing) {
  testing_support::LogCapture log;
  auto settings = std::make_shared<Tavrin::Services::Analytics::AnalyticsSettingsSO>();
  settings->maxOutboxRecords = 0;  // only a recording setting stops the client: upload settings turn uploads off
  Build(settings);
  // The sleeps give the check's thread real time to fail while frames keep running. Each pass
  // queues one event, hence the 30 expected below.
  for (int i = 0; i < 30; ++i) {
    service->LogEvent("tick", {});
    world.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  service->SetProperty("p", "v");
  int errors = 0;
  for (std::size_t i = 0; i < log.Lines().size(); ++i)
    if (log.types[i] == engine::LogType::Error) {
      ++errors;
      EXPECT_NE(log.Lines()[i].find(std::string(AnalyticsBackendManager::kDependencyFailedLine) + "UnavailableInvalidSettings"),
                std::string::npos)
          << log.Lines()[i];
    }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(initialized, 0);
  EXPECT_EQ(backend->App(), nullptr);
  EXPECT_EQ(service->QueuedEvents(), 30u);
  EXPECT_EQ(service->QueuedProperties(), 1u);
}

TEST_F(AnalyticsService, AServiceMadeAfterReadinessSubscribesNothingAndSendsDirectly) {
  Build();
  WaitForApp();
  world.Frame();
  ASSERT_EQ(initialized, 1);
  // Taken as a baseline because the fixture's own counter is already subscribed; only a change
  // caused by the late service matters.
  const std::size_t handlers = backend->Initialized.Count();
  auto& late = world.CreateObject("Late").AddComponent<BackendAnalyticsManager>();
  late.SetBackendManager(backend);
  late.SetEnabled(true);
  EXPECT_EQ(backend->Initialized.Count(), handlers);
  late.LogEvent("direct", {AnalyticsParameter("k", std::int64_t{-7})});
  EXPECT_EQ(late.QueuedEvents(), 0u);
  world.Frame();
  EXPECT_EQ(Outbox(), (std::vector<Sent>{{"direct", {"k=intValue:-7"}}}));
}

TEST_F(AnalyticsService, AQueuedEventThatCannotBeConvertedIsLoggedAndSkippedAndTheFlushGoesOn) {
  testing_support::LogCapture log;
  auto hold = client.HoldChecks();
  Build();
  service->LogEvent("before", {});
  // Logging does not throw here because conversion waits for the flush. The any holds a 32-bit
  // integer, which is not one of the sendable types.
  service->LogEvent("broken", {AnalyticsParameter("level", std::any(std::int32_t{5}))});
  service->LogEvent("after", {});
  service->SetProperty("p", "kept");
  hold.unlock();
  WaitForApp();
  world.Frame();
  EXPECT_EQ(Outbox(), (std::vector<Sent>{{"before", {}}, {"after", {}}}));
  EXPECT_EQ(Properties(), (std::vector<std::pair<std::string, std::string>>{{"p", "kept"}}));
  EXPECT_TRUE(log.Contains(std::string(BackendAnalyticsManager::kSkippedLine) + "broken"));

  // Once ready, the caller hears about a parameter that cannot be sent, and nothing goes.
  EXPECT_THROW(service->LogEvent("direct", {AnalyticsParameter("a", "ok"), AnalyticsParameter("b", std::any())}),
               std::out_of_range);
  world.Frame();
  // Still the two events from the flush: the valid parameter "a" does not let a partial event
  // through.
  EXPECT_EQ(Outbox().size(), 2u);
}

TEST(AnalyticsParameterConversion, KeepsTheThreeSendableKindsAndRefusesEverythingElse) {
  using Value = engine::AnalyticsParam::Value;
  // A long goes in and a 64-bit integer comes out.
  EXPECT_EQ(AnalyticsParameterExtensions::ToBackendParameter(AnalyticsParameter("x", 5L)).value, Value(std::int64_t{5}));
  EXPECT_EQ(AnalyticsParameterExtensions::ToBackendParameter(AnalyticsParameter("x", 2.5)).value, Value(2.5));
  EXPECT_EQ(AnalyticsParameterExtensions::ToBackendParameter(AnalyticsParameter("x", "a")).value, Value(std::string("a")));
  EXPECT_EQ(AnalyticsParameterExtensions::ToBackendParameter(AnalyticsParameter("x", std::any(std::string("b")))).value,
            Value(std::string("b")));
  EXPECT_EQ(AnalyticsParameterExtensions::ToBackendParameter(AnalyticsParameter("x", 5L)).name, "x");
  // The type inside the any must match exactly, with no widening: int, float and bool are refused
  // although each would fit a sendable kind, and so is an empty any.
  for (const AnalyticsParameter& p : {AnalyticsParameter("x", std::any(5)), AnalyticsParameter("x", std::any(2.5f)),
                                      AnalyticsParameter("x", std::any(true)), AnalyticsParameter("x", std::any())}) {
    EXPECT_THROW(AnalyticsParameterExtensions::ToBackendParameter(p), std::out_of_range) << p.Value.type().name();
  }
}

struct Ping {};
// Keeps the name and the parameter count of each event, which is enough to tell which subscription
// produced it.
struct Recorder : Tavrin::Services::Analytics::IAnalyticsManager {
  std::vector<std::pair<std::string, std::size_t>> events;
  void LogEvent(const std::string& name, std::vector<AnalyticsParameter> parameters) override {
    events.emplace_back(name, parameters.size());
  }
  void SetProperty(const std::string&, const std::string&) override {}
};

TEST(AnalyticsTracker, ASecondSubscriptionOfATypeKeepsTheFirstNameAndOneHandler) {
  testing_support::TestWorld world;
  engine::di::SignalBus bus;
  bus.DeclareSignal<Ping>();
  Recorder recorder;
  auto& tracker = world.CreateObject("Tracker").AddComponent<Tavrin::Services::Analytics::AnalyticsTracker>();
  tracker.SetCollaborators(&bus, &recorder);
  tracker.SubscribeSignal<Ping>("ping_first");
  tracker.SubscribeSignal<Ping>("ping_second");
  // One handler and two fires give two events. A second handler would have given four, and a
  // replaced name would show as ping_second.
  EXPECT_EQ(bus.HandlerCount<Ping>(), 1u);
  bus.Fire(Ping{});
  bus.Fire(Ping{});
  EXPECT_EQ(recorder.events, (std::vector<std::pair<std::string, std::size_t>>{{"ping_first", 0}, {"ping_first", 0}}));
}

}  // namespace
