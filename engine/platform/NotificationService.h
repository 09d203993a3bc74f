#pragma once
// The operating system's local-notification service: channels, notifications with explicit
// identifiers that fire at a given time, and cancellation. One backend per platform, each in
// a file of its own: desktop/DesktopNotificationService (freedesktop notifications over D-Bus),
// web/WebNotificationService (the Web Notifications API) and the Android one (planned:
// AndroidNotificationService.md).
//
// The service is a world system, so that scheduled notifications are delivered from the main
// loop while the game runs; the desktop backend also keeps them in the data directory and
// delivers those whose time passed while the game was closed at the next start.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace engine {

enum class NotificationImportance : std::int32_t { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility : std::int32_t { Private = 0, Public = 1, Secret = -1 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<std::int64_t> vibrationPattern;
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

using NotificationClock = std::chrono::system_clock;

struct LocalNotification {
  std::int32_t id = 0;  // the caller's identifier: sending the same id again replaces it
  std::string channelId;
  std::string title;
  std::string text;
  NotificationClock::time_point fireTime{};
};

class NotificationService : public System {
 public:
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // Shows the notification at its fire time (at once if that has passed).
  virtual void SendNotification(const LocalNotification& notification) = 0;
  // Removes it from the schedule, or from the screen if it is showing.
  virtual void CancelNotification(std::int32_t id) = 0;
  virtual void CancelAllNotifications() = 0;
  // Scheduled and not shown yet, soonest first.
  virtual std::vector<LocalNotification> Pending() const = 0;
  // Asks the player to let the game show notifications, where the platform asks (a browser
  // does, and only after a tap of the player's): the settings screen calls it as it opens,
  // never the start. Nothing to ask on the desktop.
  virtual void RequestPermission() {}
};

}  // namespace engine
