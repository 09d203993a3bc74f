#pragma once
// The platform services that live as long as the world and keep data in the data directory:
// the analytics client and the local-notification service. Both are world systems (the
// analytics client commits at the end of every frame, notifications fire from the main
// loop) and are bound in the container. An empty data directory keeps nothing on disk: the
// analytics check then fails and notifications live in memory only.

#include <filesystem>

namespace engine {
class World;
namespace di {
class Container;
}
}  // namespace engine

namespace app {

void InstallPlatformServices(engine::World& world, engine::di::Container& container, const std::filesystem::path& dataDir);

}  // namespace app
