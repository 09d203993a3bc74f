#pragma once
// Local notifications in a browser: the Web Notifications API. A page has no alarms of its own,
// so the schedule lives in the data directory and the frame loop shows each notification when
// its time comes (one whose time passed while the page was closed is shown at the next visit).
// The page may show notifications only once the player allowed it: the permission is asked
// from the settings screen (RequestPermission), never at start. Until it is granted, or where
// the browser has no notifications, the schedule is kept, nothing is shown, and that is said
// once in the log.

#include <map>
#include <string>
#include <vector>

#include "engine/platform/NotificationSchedule.h"
#include "engine/platform/NotificationService.h"

namespace engine {

class WebNotificationService : public NotificationService {
 public:
  static constexpr const char* kNotShownLine = "notifications: the page may not show notifications";

  explicit WebNotificationService(const std::filesystem::path& dataDir);

  void RegisterChannel(const NotificationChannel& channel) override { _channels[channel.id] = channel; }
  void SendNotification(const LocalNotification& notification) override;
  void CancelNotification(std::int32_t id) override;
  void CancelAllNotifications() override;
  std::vector<LocalNotification> Pending() const override { return _pending; }
  void RequestPermission() override;

  void OnFrameStart(World& world) override;

 private:
  void Persist();

  NotificationSchedule _schedule;
  std::vector<LocalNotification> _pending;  // soonest first
  std::map<std::string, NotificationChannel> _channels;
  bool _warned = false;
};

}  // namespace engine
