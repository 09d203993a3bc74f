/*
 * Checks what the notification manager asks of the platform service when it is built, schedules a
 * message or cancels one. Recording takes the service's place and keeps each request, so the tests
 * compare its lists with what they passed in. The channel used for sending is shared between
 * managers, so the order in which they are built decides where a message goes.
 */
#include "framework/notifications/AndroidNotificationManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tavrin::Services::Notifications::AndroidNotificationManager;
using Tavrin::Services::Notifications::NotificationData;

// The platform service, recording what it is asked.
struct Recording : engine::NotificationService {
  std::vector<engine::NotificationChannel> channels;
  std::vector<engine::LocalNotification> sent;
  std::vector<std::string> calls;
  void RegisterChannel(const engine::NotificationChannel& c) override { channels.push_back(c); }
  void SendNotification(const engine::LocalNotification& n) override { sent.push_back(n); }
  // Both kinds of cancellation go into one list as text, so a single comparison checks their order
  // as well.
  void CancelNotification(std::int32_t id) override { calls.push_back("cancel " + std::to_string(id)); }
  void CancelAllNotifications() override { calls.push_back("cancel all"); }
  std::vector<engine::LocalNotification> Pending() const override { return sent; }
};

TEST(AndroidNotificationManager, RegistersItsChannelWithDefaultImportanceAndEveryOtherOptionOff) {
  Recording service;
  AndroidNotificationManager manager(service, "daily", "Daily reminders", "Tells you when a new level waits");
  ASSERT_EQ(service.channels.size(), 1u);
  const auto& c = service.channels[0];
  EXPECT_EQ(c.id, "daily");
  EXPECT_EQ(c.name, "Daily reminders");
  EXPECT_EQ(c.description, "Tells you when a new level waits");
  // Compared as a number, so that renumbering the enum would fail here even if its names stayed
  // the same.
  EXPECT_EQ(static_cast<int>(c.importance), 3);
  EXPECT_FALSE(c.canBypassDnd || c.canShowBadge || c.enableLights || c.enableVibration);
  EXPECT_TRUE(c.vibrationPattern.empty());
  EXPECT_EQ(static_cast<int>(c.lockScreenVisibility), 0);
}

TEST(AndroidNotificationManager, SendsOnTheLatestChannelWithTheCallersIdAndPassesCancellationsOn) {
  Recording service;
  AndroidNotificationManager first(service, "first", "First", "");
  AndroidNotificationManager empty(service, "", "", "");  // registered as given, no check
  EXPECT_EQ(service.channels.back().id, "");
  AndroidNotificationManager latest(service, "latest", "Latest", "d");
  // A fixed time in whole seconds keeps the test independent of the clock and lets the fire time
  // be compared exactly.
  const auto at = std::chrono::system_clock::from_time_t(1'900'000'000);
  // Sent through the manager built first, yet expected on the channel of the one built last.
  first.ScheduleNotification(NotificationData{42, "Header", "Message", at});
  ASSERT_EQ(service.sent.size(), 1u);
  EXPECT_EQ(service.sent[0].id, 42);
  EXPECT_EQ(service.sent[0].channelId, "latest");  // the channel is shared by every manager
  EXPECT_EQ(service.sent[0].title, "Header");
  EXPECT_EQ(service.sent[0].text, "Message");
  EXPECT_EQ(service.sent[0].fireTime, at);
  latest.CancelNotification(42);
  latest.CancelAllNotifications();
  EXPECT_EQ(service.calls, (std::vector<std::string>{"cancel 42", "cancel all"}));
}

}  // namespace
