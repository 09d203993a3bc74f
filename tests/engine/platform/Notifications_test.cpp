// Desktop notifications against a notification server of our own on a private session bus.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/platform/desktop/DesktopNotificationService.h"
#include "tests/engine/platform/NotificationServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::DesktopNotificationService;
using engine::LocalNotification;
using engine::NotificationClock;
using testing_support::NotificationServer;
using testing_support::PrivateSessionBus;
using namespace std::chrono_literals;

// Drives the desktop notification service with a clock the tests move by hand and compares its
// schedule with what a test server on a private session bus was asked to show and close. Time
// stands still between steps: a test changes now, then steps a frame, in which the service shows
// what is due. Service creates the service on first use, so a test can first write a schedule file
// or take the server away. The schedule is kept in dir, which lets a second service pick up where
// an earlier one ended.
class DesktopNotifications : public ::testing::Test {
 protected:
  DesktopNotifications() : server(std::make_unique<NotificationServer>(PrivateSessionBus::Get().Address())) {}

  // Later calls return the same service. It reads now through the clock at each call, so moving
  // the member is enough to move its time.
  DesktopNotificationService& Service() {
    if (!service) {
      service = &world.AddSystem<DesktopNotificationService>(dir.Path());
      service->SetClock([this] { return now; });
      engine::NotificationChannel channel;
      channel.id = "reminders";
      channel.name = "Reminders";
      service->RegisterChannel(channel);
    }
    return *service;
  }
  // The time is counted from now at the moment of the call, so 0s is due in the next frame.
  LocalNotification Note(std::int32_t id, std::chrono::seconds in, const std::string& title = "Come back") {
    return {id, "reminders", title, "The next level waits", now + in};
  }

  testing_support::TempDir dir;
  std::unique_ptr<NotificationServer> server;
  testing_support::TestWorld world;
  DesktopNotificationService* service = nullptr;
  // A fixed start, so that no result depends on the real time of day.
  NotificationClock::time_point now = NotificationClock::from_time_t(1'800'000'000);
};

TEST_F(DesktopNotifications, ShowsAScheduledNotificationAtItsTimeAndNotBefore) {
  Service().SendNotification(Note(7, 10s));
  world.Frame();
  // Nine seconds is one short of the due time. The further second reaches it exactly, which shows
  // that a notification is due at its time and not just after it.
  now += 9s;
  world.Frame();
  EXPECT_TRUE(server->Shown().empty());
  now += 1s;
  world.Frame();
  const auto shown = server->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "Come back");
  EXPECT_EQ(shown[0].body, "The next level waits");
  EXPECT_EQ(shown[0].app, DesktopNotificationService::kAppName);
  EXPECT_EQ(shown[0].urgency, 1);  // the channel's default importance
  EXPECT_EQ(Service().ServerId(7), shown[0].id);
  EXPECT_TRUE(Service().Pending().empty());
  // Further frames must not show it again.
  world.Frames(3);
  EXPECT_EQ(server->Shown().size(), 1u);
}

TEST_F(DesktopNotifications, CancelsOneByItsIdentifierThenAllShownAndScheduled) {
  auto& s = Service();
  s.SendNotification(Note(1, 0s, "one"));
  s.SendNotification(Note(2, 0s, "two"));
  s.SendNotification(Note(3, 60s, "three"));
  s.SendNotification(Note(4, 30s, "four"));
  world.Frame();
  ASSERT_EQ(server->Shown().size(), 2u);
  // Read before anything is cancelled, to compare later with the identifiers the server was told
  // to close.
  const std::uint32_t one = s.ServerId(1), two = s.ServerId(2);
  EXPECT_NE(one, two);

  s.CancelNotification(1);
  s.CancelNotification(4);  // still scheduled: it never shows
  EXPECT_EQ(server->Closed(), std::vector<std::uint32_t>{one});
  // Of the two still scheduled, 4 was cancelled and 3 is left.
  EXPECT_EQ(s.Pending().size(), 1u);

  s.CancelAllNotifications();
  EXPECT_EQ(server->Closed(), (std::vector<std::uint32_t>{one, two}));
  EXPECT_TRUE(s.Pending().empty());
  // Well past the 30 and 60 seconds of the two that were scheduled, so either would show now if
  // its cancellation had not held.
  now += 120s;
  world.Frames(2);
  EXPECT_EQ(server->Shown().size(), 2u);
}

TEST_F(DesktopNotifications, TheSameIdentifierReplacesTheNotificationTheServerShows) {
  auto& s = Service();
  s.SendNotification(Note(5, 0s, "first"));
  world.Frame();
  s.SendNotification(Note(5, 0s, "second"));
  world.Frame();
  const auto shown = server->Shown();
  ASSERT_EQ(shown.size(), 2u);
  // The server records both requests; the second names the first one's identifier, so the desktop
  // swaps the text instead of adding another.
  EXPECT_EQ(shown[1].replaces, shown[0].id);
  EXPECT_EQ(shown[1].summary, "second");
}

TEST_F(DesktopNotifications, KeepsTheScheduleAcrossRunsAndShowsWhatFellDueWhileTheGameWasClosed) {
  {
    // A world of its own that ends with this block, standing for the earlier run. No frame is
    // stepped in it, so the schedule has to reach the disk without one.
    testing_support::TestWorld first;
    auto& s = first.AddSystem<DesktopNotificationService>(dir.Path());
    s.SetClock([this] { return now; });
    // The schedule file separates fields by tabs and entries by line ends, so a title holding both
    // must be escaped to come back unchanged.
    s.SendNotification(Note(9, 60s, "tab\there\nand a new line"));
    s.SendNotification(Note(10, 3600s, "later"));
  }
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / engine::NotificationSchedule::kFileName));
  now += 120s;  // the game was closed meanwhile
  auto& s = Service();
  ASSERT_EQ(s.Pending().size(), 2u);
  world.Frame();
  const auto shown = server->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].summary, "tab\there\nand a new line");
  ASSERT_EQ(s.Pending().size(), 1u);
  EXPECT_EQ(s.Pending()[0].id, 10);
  std::vector<std::string> problems;
  // Reads the file afresh: the notification just shown is gone from the disk too, so a third run
  // would not repeat it.
  EXPECT_EQ(engine::NotificationSchedule(dir.Path() / engine::NotificationSchedule::kFileName).Load(problems).size(), 1u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(DesktopNotifications, ABadScheduleLineIsReportedAndTheRestLoads) {
  std::ofstream(dir.Path() / engine::NotificationSchedule::kFileName)
      << "swayshot-notifications 1\n1\t1000\treminders\tok\tbody\nnot a line\n2\tsoon\treminders\tx\ty\n";
  testing_support::LogCapture log;
  auto& s = Service();
  ASSERT_EQ(s.Pending().size(), 1u);
  EXPECT_EQ(s.Pending()[0].title, "ok");
  EXPECT_TRUE(log.Contains("line 3"));
  EXPECT_TRUE(log.Contains("line 4"));
}

TEST_F(DesktopNotifications, WithNoServerOneWarningIsLoggedAndTheNotificationsAreKept) {
  server.reset();
  testing_support::LogCapture log;
  auto& s = Service();
  s.SendNotification(Note(1, 0s));
  s.SendNotification(Note(2, 5s));
  // Both notifications are due now, and five frames try to show them, yet one warning is all that
  // may be logged.
  now += 10s;
  world.Frames(5);
  // Nothing was sent under 3; cancelling it without a server must not add a second warning.
  s.CancelNotification(3);
  int warnings = 0;
  for (std::size_t i = 0; i < log.Lines().size(); ++i)
    if (log.types[i] == engine::LogType::Warning) {
      ++warnings;
      EXPECT_NE(log.Lines()[i].find(DesktopNotificationService::kNoServerLine), std::string::npos);
    }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(s.Pending().size(), 2u);
}

}  // namespace
