/*
 * Enters the camera component types into the shared type registry under fixed names, in one call
 * that must come before any lookup by those names.
 */
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/VirtualCamera.h"

namespace engine {

void RegisterCameraComponents() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<VirtualCamera>("VirtualCamera");
  r.Register<VirtualCameraBody>("VirtualCameraBody");
  r.Register<VirtualCameraAim>("VirtualCameraAim");
  r.Register<CameraTargetGroup>("CameraTargetGroup");
  r.Register<CameraBrain>("CameraBrain");
}

}  // namespace engine
