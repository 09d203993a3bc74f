/*
 * Places and turns a virtual camera's object in two stages: the body part damps the position, then
 * the aim part damps yaw and pitch. Each part keeps the goal of its last update, from which the
 * damping works out how the target moved. Clearing a part's _hasPrevious flag makes its next
 * update jump straight to the goal.
 */
#include "engine/camera/VirtualCamera.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/Damping.h"
#include "engine/core/MathUtil.h"

namespace engine {

glm::vec3 CameraTargetPoint(const GameObject& target) {
  if (const auto* group = target.GetComponent<CameraTargetGroup>()) return group->Position();
  return target.transform().Position();
}

void VirtualCamera::SnapNextUpdate() {
  if (VirtualCameraBody* body = Body()) body->_hasPrevious = false;
  if (VirtualCameraAim* aim = Aim()) aim->_hasPrevious = false;
}

void VirtualCamera::UpdateCamera(float dt) {
  Transform& t = transform();
  VirtualCameraBody* body = Body();
  if (const GameObject* follow = _follow.Get(); body && body->Enabled() && follow) {
    const glm::vec3 desired = CameraTargetPoint(*follow) + body->_followOffset;
    if (!body->_hasPrevious) {
      t.SetPosition(desired);
    } else {
      const glm::vec3 p = t.Position();
      const glm::vec3& prev = body->_previousDesired;
      t.SetPosition({DampTowards(p.x, prev.x, desired.x, body->_xDamping, dt),
                     DampTowards(p.y, prev.y, desired.y, body->_yDamping, dt),
                     DampTowards(p.z, prev.z, desired.z, body->_zDamping, dt)});
    }
    body->_previousDesired = desired;
    body->_hasPrevious = true;
  }

  VirtualCameraAim* aim = Aim();
  if (const GameObject* lookAt = _lookAt.Get(); aim && aim->Enabled() && lookAt) {
    // Measured from the position the body stage has just set, so the aim stage has to come second.
    const glm::vec3 d = CameraTargetPoint(*lookAt) + aim->_trackedObjectOffset - t.Position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    if (flat < 1e-6f && std::abs(d.y) < 1e-6f) return;  // standing on the aim point: no direction to turn to
    // Yaw 0 looks along +z and 90 along +x: d = (1, 0, 0) gives atan2(1, 0) = 90 degrees.
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    // A positive pitch tilts forward down.
    const float pitch = glm::degrees(-std::atan2(d.y, flat));
    if (!aim->_hasPrevious) {
      aim->_yaw = yaw;
      aim->_pitch = pitch;
    } else {
      // Yaw wraps, so going from 170 to -170 turns by 20 degrees, not 340. Pitch stays within -90
      // to 90 and needs no wrapping.
      aim->_yaw = DampAngleTowards(aim->_yaw, aim->_previousYaw, yaw, aim->_horizontalDamping, dt);
      aim->_pitch = DampTowards(aim->_pitch, aim->_previousPitch, pitch, aim->_verticalDamping, dt);
    }
    aim->_previousYaw = yaw;
    aim->_previousPitch = pitch;
    aim->_hasPrevious = true;
    t.SetRotation(QuatFromEuler({aim->_pitch, aim->_yaw, 0}));
  }
}

}  // namespace engine
