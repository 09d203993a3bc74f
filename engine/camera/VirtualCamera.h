#pragma once
// Virtual cameras: placements a camera brain can make live on the real camera. A virtual
// camera has a follow target and a look-at target (an object, or a camera target group for
// its centre). Its body part, when it has one, places it at the follow target plus a world
// space offset, damped per axis; its aim part turns it toward the look-at target plus an
// offset, damped horizontally (yaw) and vertically (pitch). Without a part (or without the
// part's target) the virtual camera keeps its own position or rotation.
//
// The brain updates its virtual cameras once per frame, after all updates; the result is the
// virtual camera's own transform. The first update after creation or enabling, or after
// SnapNextUpdate(), goes straight to the targets.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

// The world point a camera follows or looks at: a target group's centre, else the object's
// position.
glm::vec3 CameraTargetPoint(const GameObject& target);

// The body part: follow offset and damping (seconds) on each axis.
class VirtualCameraBody : public Component {
 public:
  const glm::vec3& FollowOffset() const { return _followOffset; }
  void SetFollowOffset(const glm::vec3& offset) { _followOffset = offset; }
  float XDamping() const { return _xDamping; }
  float YDamping() const { return _yDamping; }
  float ZDamping() const { return _zDamping; }
  void SetXDamping(float d) { _xDamping = d; }
  void SetYDamping(float d) { _yDamping = d; }
  void SetZDamping(float d) { _zDamping = d; }

  static void Describe(TypeBuilder<VirtualCameraBody>& t) {
    t.Field("_followOffset", &VirtualCameraBody::_followOffset)
        .Field("_xDamping", &VirtualCameraBody::_xDamping)
        .Field("_yDamping", &VirtualCameraBody::_yDamping)
        .Field("_zDamping", &VirtualCameraBody::_zDamping);
  }

 private:
  friend class VirtualCamera;
  glm::vec3 _followOffset{0, 0, -10};
  float _xDamping = 1, _yDamping = 1, _zDamping = 1;
  // Where the damped position was heading at the last update.
  glm::vec3 _previousDesired{0};
  bool _hasPrevious = false;
};

// The aim part: an offset from the look-at target in world units and the damping (seconds)
// of the turn.
class VirtualCameraAim : public Component {
 public:
  const glm::vec3& TrackedObjectOffset() const { return _trackedObjectOffset; }
  void SetTrackedObjectOffset(const glm::vec3& offset) { _trackedObjectOffset = offset; }
  float HorizontalDamping() const { return _horizontalDamping; }
  float VerticalDamping() const { return _verticalDamping; }
  void SetHorizontalDamping(float d) { _horizontalDamping = d; }
  void SetVerticalDamping(float d) { _verticalDamping = d; }

  static void Describe(TypeBuilder<VirtualCameraAim>& t) {
    t.Field("_trackedObjectOffset", &VirtualCameraAim::_trackedObjectOffset)
        .Field("_horizontalDamping", &VirtualCameraAim::_horizontalDamping)
        .Field("_verticalDamping", &VirtualCameraAim::_verticalDamping);
  }

 private:
  friend class VirtualCamera;
  glm::vec3 _trackedObjectOffset{0};
  float _horizontalDamping = 0.5f, _verticalDamping = 0.5f;
  // Degrees: the damped yaw and pitch, and the ones they were heading for at the last update.
  float _yaw = 0, _pitch = 0, _previousYaw = 0, _previousPitch = 0;
  bool _hasPrevious = false;
};

class VirtualCamera : public Component {
 public:
  GameObject* Follow() const { return _follow.Get(); }
  void SetFollow(GameObject* target) { _follow = target; }
  GameObject* LookAt() const { return _lookAt.Get(); }
  void SetLookAt(GameObject* target) { _lookAt = target; }
  // Without an animator state naming a camera, the brain makes the one with the highest
  // priority live.
  std::int32_t Priority() const { return _priority; }
  void SetPriority(std::int32_t p) { _priority = p; }

  VirtualCameraBody* Body() const { return GetComponent<VirtualCameraBody>(); }
  VirtualCameraAim* Aim() const { return GetComponent<VirtualCameraAim>(); }

  // Moves and turns this camera's object for `dt` seconds (the brain calls it every frame).
  void UpdateCamera(float dt);
  void SnapNextUpdate();

  static void Describe(TypeBuilder<VirtualCamera>& t) {
    t.Field("_follow", &VirtualCamera::_follow)
        .Field("_lookAt", &VirtualCamera::_lookAt)
        .Field("_priority", &VirtualCamera::_priority);
  }

 protected:
  void OnEnable() override { SnapNextUpdate(); }

 private:
  Handle<GameObject> _follow;
  Handle<GameObject> _lookAt;
  std::int32_t _priority = 10;
};

}  // namespace engine
