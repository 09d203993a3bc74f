#pragma once
// Binds the local-notification service: one AndroidNotificationManager on the configured
// channel, made (and its channel registered) while the container installs.

#include <string>

#include "engine/core/Reflection.h"
#include "engine/di/Installer.h"

namespace Tavrin::Services::Notifications {

class MobileNotificationsInstaller : public engine::di::Installer {
 public:
  std::string channelId;
  std::string channelName;
  std::string channelDescription;

  void InstallBindings(engine::di::Container& container) override;

  static void Describe(engine::TypeBuilder<MobileNotificationsInstaller>& t) {
    t.Field("channelId", &MobileNotificationsInstaller::channelId)
        .Field("channelName", &MobileNotificationsInstaller::channelName)
        .Field("channelDescription", &MobileNotificationsInstaller::channelDescription);
  }
};

}  // namespace Tavrin::Services::Notifications
