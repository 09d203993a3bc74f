/*
 * Prepares a world so that scenes can be loaded into it. Type registration comes first, then the
 * injection context joins the world as a system, and the store, the scene loader and the platform
 * services are bound into its container between BeginInstall and FinishInstall. The overload
 * taking RunOptions only opens the store and works out the data directory before handing over to
 * the other one.
 */
#include "app/Bootstrap.h"

#include "app/AppRegistration.h"
#include "app/PlatformServices.h"
#include "app/SceneManagerLoading.h"
#include "engine/core/World.h"
#include "engine/animation/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/StackTrace.h"
#include "engine/render/MeshRenderer.h"
#include "engine/splines/SplineFollower.h"
#include "engine/ui/UiComponents.h"
#include "framework/localization/LocalizationManagerSO.h"
#include "framework/analytics/AnalyticsSettingsSO.h"
#include "framework/debug/DebugRegistration.h"
#include "game/analytics/GameAnalyticsRegistration.h"
#include "game/camera/CameraRegistration.h"
#include "game/debug/DebugRegistration.h"
#include "game/duel/DuelRegistration.h"
#include "game/enemies/EnemiesRegistration.h"
#include "game/feel/FeelRegistration.h"
#include "game/inventory/InventoryRegistration.h"
#include "game/level/LevelRegistration.h"
#include "game/movement/MovementRegistration.h"
#include "game/weapons/WeaponsRegistration.h"
#include "sample/SampleRegistration.h"
#include "shell/debug/SignalCommand.h"
#include "shell/screens/ShellRegistration.h"

namespace app {

// Gathers the registration calls of the app, game, shell, framework, sample and engine modules; a
// new module with its own component types needs its call added here.
void RegisterGameTypes() {
  RegisterAppTypes();
  RegisterLevelTypes();
  RegisterMovementTypes();
  RegisterWeaponsTypes();
  RegisterDuelTypes();
  RegisterEnemiesTypes();
  RegisterCameraTypes();
  RegisterFeelTypes();
  RegisterInventoryTypes();
  RegisterShellTypes();
  RegisterLevelDebugTypes();
  Tavrin::Services::Localization::RegisterLocalizationTypes();
  Tavrin::Services::Analytics::RegisterAnalyticsTypes();
  RegisterGameAnalyticsTypes();
  TavrinDemo::RegisterSampleTypes();
  Tavrin::Debug::RegisterDebugConsoleTypes();
  TavrinDemo::Debug::RegisterDebugCommands();
  engine::RegisterPhysicsTypes();
  engine::RegisterSplineComponents();
  engine::RegisterAnimationComponents();
  engine::RegisterRenderComponents();
  engine::RegisterUiComponents();
}

engine::di::Context& Bootstrap(engine::World& world, std::shared_ptr<engine::PreferenceStore> store,
                               const std::filesystem::path& dataDir) {
  RegisterGameTypes();
  engine::InstallStackTraces();
  auto& ctx = world.AddSystem<engine::di::Context>(world);
  engine::di::Container& c = ctx.container();
  c.BeginInstall();
  // Bound as PreferenceStore whatever concrete store the caller passed. The move leaves the local
  // pointer empty, so nothing below may use it.
  c.BindInstance<engine::PreferenceStore, engine::PreferenceStore>(std::move(store));
  c.BindInstance<ISceneLoading, SceneManagerLoading>(std::make_shared<SceneManagerLoading>(world));
  InstallPlatformServices(world, c, dataDir);
  // Closes the batch opened by BeginInstall, so a new start-up binding belongs above this line.
  c.FinishInstall();
  return ctx;
}

// Both arguments are evaluated before the other overload is entered: if opening the store throws,
// the world has not been given a context yet.
engine::di::Context& Bootstrap(engine::World& world, const RunOptions& options) {
  return Bootstrap(world,
                   std::shared_ptr<engine::PreferenceStore>(engine::SqlitePreferenceStore::OpenInDataDirectory(options.dataDir)),
                   engine::DataDirectory(options.dataDir));
}

}  // namespace app
