#pragma once
// The local-notification service: schedule notifications the system shows at their time,
// and cancel them.

#include <cstdint>

#include "framework/notifications/NotificationData.h"

namespace Tavrin::Services::Notifications {

class INotificationManager {
 public:
  virtual ~INotificationManager() = default;
  virtual void ScheduleNotification(NotificationData data) = 0;
  virtual void CancelNotification(std::int32_t id) = 0;
  virtual void CancelAllNotifications() = 0;
};

}  // namespace Tavrin::Services::Notifications
