// The analytics and notification installers as a scene file wires them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/Bootstrap.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "framework/analytics/AnalyticsBackendManager.h"
#include "framework/analytics/IAnalyticsManager.h"
#include "framework/notifications/AndroidNotificationManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDoubles.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using Tavrin::Services::Analytics::AnalyticsParameter;

TEST(AnalyticsScene, TheInstallersFromASceneFileBindTheServicesAndEventsReachTheOutbox) {
  // No session bus here: the notification service must say so once and let the scene run.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/swayshot-test-bus", 1);
  // Two separate folders: root is the asset folder the scene is read from, and data receives the
  // outbox file that is opened again below.
  testing_support::TempDir data, root;
  fs::create_directories(root.Path() / "scenes");
  fs::create_directories(root.Path() / "configs");
  fs::copy_file(fs::path(SWAYSHOT_SOURCE_DIR) / "tests/app/fixtures/scenes/analytics_services.json",
                root.Path() / "scenes/analytics_services.json");
  // The shipped settings: no collector, so the events stay in the outbox.
  fs::copy_file(fs::path(SWAYSHOT_SOURCE_DIR) / "assets/configs/analytics_settings.json",
                root.Path() / "configs/analytics_settings.json");

  // In place before the bootstrap and the scene load, so the messages logged there are counted at
  // the end too.
  testing_support::LogCapture log;
  testing_support::TestWorld world;
  engine::AssetDatabase db(world, root.Path());
  auto& scenes = world.AddSystem<engine::SceneManager>(world, db);
  auto& ctx = app::Bootstrap(world, std::make_shared<testing_support::MemoryStore>(), data.Path());
  scenes.LoadScene("analytics_services");

  auto& c = ctx.container();
  auto& analytics = c.Resolve<Tavrin::Services::Analytics::IAnalyticsManager>();
  auto& backend = c.Resolve<Tavrin::AnalyticsBackendManager>();
  // Both calls come before the wait for the backend, so an event and a property given this early
  // must still reach the outbox.
  analytics.LogEvent("level_started", {AnalyticsParameter("level_name", "tutorial")});
  analytics.SetProperty("language", "English");
  // Frames alternate with sleeps of 2 ms while the backend comes up. The 500 rounds bound the
  // wait, so a backend that never gets ready fails the assertion below and does not hang the test.
  for (int i = 0; i < 500 && !backend.IsInitialized(); ++i) {
    world.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(backend.IsInitialized());
  world.Frame();
  EXPECT_TRUE(log.Contains(Tavrin::AnalyticsBackendManager::kInitializedLine));

  // Opened read-only while the world with the running service still exists: the check reads what
  // has reached the file, not the service's memory, and changes nothing in it.
  engine::AnalyticsOutbox outbox(data.Path() / engine::AnalyticsOutbox::kFileName, engine::AnalyticsOutbox::Mode::ReadOnly);
  const auto records = outbox.Oldest(10);
  // One record only, because the language is kept among the properties and does not count as an
  // event.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "level_started");
  EXPECT_EQ(outbox.Properties(), (std::vector<std::pair<std::string, std::string>>{{"language", "English"}}));

  EXPECT_NE(c.TryResolve<Tavrin::Services::Notifications::INotificationManager>(), nullptr);
  const auto& channel = Tavrin::Services::Notifications::AndroidNotificationManager::Channel();
  EXPECT_EQ(channel.id, "swayshot_reminders");
  EXPECT_EQ(channel.name, "Reminders");
  int warnings = 0, errors = 0;
  for (auto t : log.types) {
    warnings += t == engine::LogType::Warning;
    errors += t == engine::LogType::Error;
  }
  // The one warning expected is the notification service's, caused by the bus address set at the
  // top.
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(errors, 0);
}

}  // namespace
