#include "app/PlatformServices.h"

#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/desktop/DesktopNotificationService.h"

namespace app {

void InstallPlatformServices(engine::World& world, engine::di::Container& c, const std::filesystem::path& dataDir) {
  auto& analytics = world.AddSystem<engine::AnalyticsClient>(dataDir);
  c.BindInstance<engine::AnalyticsClient>(analytics);
  auto& notifications = world.AddSystem<engine::DesktopNotificationService>(dataDir);
  c.BindInstance<engine::NotificationService>(notifications);
}

}  // namespace app
