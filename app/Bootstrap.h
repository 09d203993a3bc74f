#pragma once
// Start-up of the composition root: registers the game's component types, opens the
// preference store in the data directory and puts the injection context into the world,
// with the platform's services bound. Scenes loaded afterwards run their installers.

#include <filesystem>
#include <memory>

#include "app/RunOptions.h"
#include "engine/di/Context.h"

namespace engine {
class PreferenceStore;
class World;
}  // namespace engine

namespace app {

// The world owns the context it returns (it is one of the world's systems).
engine::di::Context& Bootstrap(engine::World& world, const RunOptions& options);
// The same with a store of the caller's choosing; `dataDir` holds the analytics outbox and the
// notification schedule (empty: none on disk).
engine::di::Context& Bootstrap(engine::World& world, std::shared_ptr<engine::PreferenceStore> store,
                               const std::filesystem::path& dataDir = {});

void RegisterGameTypes();

}  // namespace app
