/*
 * Enters the game's camera components and their configuration asset in the engine's registries
 * under string names. Each name is a literal separate from the class it stands for, so renaming a
 * class leaves its registered name unchanged.
 */
#include "game/camera/CameraRegistration.h"

#include "engine/assets/AssetTypes.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Reflection.h"
#include "game/camera/CameraConfig.h"
#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"

void RegisterCameraTypes() {
  // The virtual cameras the game's components drive load with them.
  engine::RegisterCameraComponents();
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<CameraConfig>("CameraConfig", CameraConfig::kMenuPath, CameraConfig::kDefaultName);
  r.Register<CameraFollowing>("CameraFollowing");
  r.Register<CameraSwitchingTrigger>("CameraSwitchingTrigger");
  r.Register<VerticalCameraAnchor>("VerticalCameraAnchor");
}
