#pragma once
// Local notifications on one channel of the platform's notification service. The channel is
// process-wide: the most recently made manager's channel is the one every manager sends on.
// On the desktop the platform service is the D-Bus backend; on a phone, the system's own.

#include <cstdint>
#include <string>

#include "engine/platform/NotificationService.h"
#include "framework/notifications/INotificationManager.h"

namespace Tavrin::Services::Notifications {

class AndroidNotificationManager : public INotificationManager {
 public:
  // Registers the channel (importance "default", every other option off) with `service`,
  // a world system that outlives the manager.
  AndroidNotificationManager(engine::NotificationService& service, std::string channelId, std::string channelName,
                             std::string channelDescription);

  void ScheduleNotification(NotificationData data) override;
  void CancelNotification(std::int32_t id) override;
  void CancelAllNotifications() override;

  static const engine::NotificationChannel& Channel() { return _channel; }

 private:
  static inline engine::NotificationChannel _channel;
  engine::NotificationService& _service;
};

}  // namespace Tavrin::Services::Notifications
