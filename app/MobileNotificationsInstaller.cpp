#include "app/MobileNotificationsInstaller.h"

#include <memory>

#include "engine/platform/NotificationService.h"
#include "framework/notifications/AndroidNotificationManager.h"

namespace Tavrin::Services::Notifications {

void MobileNotificationsInstaller::InstallBindings(engine::di::Container& c) {
  // The channel is registered once a run: a game scene loaded again keeps the manager it has.
  if (c.HasBinding<INotificationManager>()) return;
  // No check of the three strings: the channel is registered with what is given.
  auto manager = std::make_shared<AndroidNotificationManager>(c.Resolve<engine::NotificationService>(), channelId, channelName,
                                                              channelDescription);
  c.BindInstance<INotificationManager>(std::move(manager));
}

}  // namespace Tavrin::Services::Notifications
