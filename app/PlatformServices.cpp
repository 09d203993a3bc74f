/*
 * Creates both services as world systems over one data directory and binds those same instances in
 * the container.
 */
#include "app/PlatformServices.h"

#include "PlatformBackends.h"  // this build's backends (engine/platform/<platform>/)
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/platform/AnalyticsClient.h"

namespace app {

void InstallPlatformServices(engine::World& world, engine::di::Container& c, const std::filesystem::path& dataDir) {
  auto& analytics = world.AddSystem<engine::AnalyticsClient>(dataDir);
  c.BindInstance<engine::AnalyticsClient>(analytics);
  auto& notifications = world.AddSystem<engine::PlatformNotificationService>(dataDir);
  // Bound under the general NotificationService type, so code that resolves it need not name this
  // build's backend class.
  c.BindInstance<engine::NotificationService>(notifications);
}

}  // namespace app
