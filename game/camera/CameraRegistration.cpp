#include "game/camera/CameraRegistration.h"

#include "engine/core/Reflection.h"
#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"

void RegisterCameraTypes() {
  auto& r = engine::TypeRegistry::Instance();
  r.Register<CameraFollowing>("CameraFollowing");
  r.Register<CameraSwitchingTrigger>("CameraSwitchingTrigger");
  r.Register<VerticalCameraAnchor>("VerticalCameraAnchor");
}
