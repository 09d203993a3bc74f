/*
 * Passes notification requests to the engine's service, keeping no list of what was scheduled. The
 * constructor registers the channel before this manager can send, and cancelling goes straight
 * through by id.
 */
#include "framework/notifications/AndroidNotificationManager.h"

namespace Tavrin::Services::Notifications {

AndroidNotificationManager::AndroidNotificationManager(engine::NotificationService& service, std::string channelId,
                                                       std::string channelName, std::string channelDescription)
    : _service(service) {
  engine::NotificationChannel channel;
  channel.id = std::move(channelId);
  channel.name = std::move(channelName);
  channel.description = std::move(channelDescription);
  channel.importance = engine::NotificationImportance::Default;
  _channel = channel;
  _service.RegisterChannel(_channel);
}

void AndroidNotificationManager::ScheduleNotification(NotificationData data) {
  engine::LocalNotification n;
  n.id = data.ID;
  // Read from the shared channel on each call, so an older manager switches to a newer one's
  // channel from its next notification on.
  n.channelId = _channel.id;
  n.title = std::move(data.Header);
  n.text = std::move(data.Message);
  n.fireTime = data.FireTime;
  _service.SendNotification(n);
}

void AndroidNotificationManager::CancelNotification(std::int32_t id) { _service.CancelNotification(id); }

// Nothing here narrows this to the manager's own channel or ids.
void AndroidNotificationManager::CancelAllNotifications() { _service.CancelAllNotifications(); }

}  // namespace Tavrin::Services::Notifications
