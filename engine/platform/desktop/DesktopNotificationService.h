#pragma once
// Local notifications on the desktop: freedesktop notifications over the D-Bus session bus
// (libnotify). The desktop has no alarms of its own, so the schedule lives in the data
// directory and the main loop shows each notification when its time comes; one whose time
// passed while the game was closed is shown at the next start. Each caller's identifier maps
// to the id the notification server gave, for replacing and cancelling. With no notification
// server the service logs one warning and keeps the schedule; the game goes on.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/NotificationSchedule.h"
#include "engine/platform/NotificationService.h"

namespace engine {

class DesktopNotificationService : public NotificationService {
 public:
  static constexpr const char* kAppName = "Swayshot";
  static constexpr const char* kNoServerLine = "notifications: no notification server on the session bus";

  explicit DesktopNotificationService(const std::filesystem::path& dataDir);
  ~DesktopNotificationService() override;

  void RegisterChannel(const NotificationChannel& channel) override;
  void SendNotification(const LocalNotification& notification) override;
  void CancelNotification(std::int32_t id) override;
  void CancelAllNotifications() override;
  std::vector<LocalNotification> Pending() const override { return _pending; }

  // Shows what is due.
  void OnFrameStart(World& world) override;

  // The server's id for a notification on screen (0 when it is not showing).
  std::uint32_t ServerId(std::int32_t id) const;
  const NotificationChannel* Channel(const std::string& id) const;
  // Tests move time by hand.
  void SetClock(std::function<NotificationClock::time_point()> clock) { _clock = std::move(clock); }

 private:
  bool Connect();
  bool Show(const LocalNotification& n);
  void Close(std::int32_t id);
  void Persist();
  void WarnOnce(const std::string& why);

  NotificationSchedule _schedule;
  std::vector<LocalNotification> _pending;  // soonest first
  std::map<std::string, NotificationChannel> _channels;
  std::map<std::int32_t, void*> _shown;  // NotifyNotification*, one reference each
  std::function<NotificationClock::time_point()> _clock;
  enum class Server { Unknown, Present, Missing } _server = Server::Unknown;
  bool _warned = false;
};

}  // namespace engine
