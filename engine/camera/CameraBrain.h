#pragma once
// The brain sits on the real camera's object and places it where its live virtual camera is.
// Which virtual camera is live comes from an animator's current state: each instruction names
// a state and the virtual camera it makes live. Without an animator, or in a state no
// instruction names, the virtual camera of the list with the highest priority is live (the
// first one on a tie). A change of live camera blends position and rotation over
// `_defaultBlend` seconds with an ease in and out (0: a cut); a change during a blend starts
// from where the blend had got to.
//
// Every frame, after all updates, the brain updates each virtual camera of its list once,
// then writes its own object's placement. Scaled time drives both unless `_ignoreTimeScale`.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/Animator.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class CameraBrain : public Component {
 public:
  struct Instruction {
    std::string state;
    Handle<VirtualCamera> camera;

    static void Describe(TypeBuilder<Instruction>& t) {
      t.Field("state", &Instruction::state).Field("camera", &Instruction::camera);
    }
  };

  Animator* StateAnimator() const { return _animator.Get(); }
  void SetAnimator(Animator* animator) { _animator = animator; }
  const std::vector<Instruction>& Instructions() const { return _instructions; }
  void SetInstructions(std::vector<Instruction> instructions) { _instructions = std::move(instructions); }
  float DefaultBlend() const { return _defaultBlend; }
  void SetDefaultBlend(float seconds) { _defaultBlend = seconds; }
  void SetIgnoreTimeScale(bool ignore) { _ignoreTimeScale = ignore; }

  // The virtual camera the brain is on or blending to; null before the first update.
  VirtualCamera* LiveCamera() const { return _live.Get(); }
  bool IsBlending() const { return _blending; }

  // What the frame's update does, for a brain driven by hand.
  void UpdateBrain(float dt);

  // A shake laid over the live pose when it is written, in the camera's own axes: it never
  // feeds back into the virtual cameras or a blend. Whoever shakes sets it every frame before
  // the brain's update and clears it when done.
  void SetShake(const glm::vec3& localOffset, const glm::quat& localRotation) {
    _shakeOffset = localOffset;
    _shakeRotation = localRotation;
  }
  void ClearShake() { SetShake(glm::vec3(0), glm::quat(1, 0, 0, 0)); }

  static void Describe(TypeBuilder<CameraBrain>& t) {
    t.Field("_animator", &CameraBrain::_animator)
        .Field("_layer", &CameraBrain::_layer)
        .Field("_instructions", &CameraBrain::_instructions)
        .Field("_defaultBlend", &CameraBrain::_defaultBlend)
        .Field("_ignoreTimeScale", &CameraBrain::_ignoreTimeScale);
  }

 protected:
  void OnAfterFrame() override;

 private:
  struct Pose {
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
  };
  static Pose PoseOf(const VirtualCamera& c);
  VirtualCamera* ChooseLive() const;
  Pose CurrentPose(const VirtualCamera& live) const;

  Handle<Animator> _animator;
  std::int32_t _layer = 0;
  std::vector<Instruction> _instructions;
  std::vector<VirtualCamera*> _updated;  // scratch of UpdateBrain
  float _defaultBlend = 0.5f;
  bool _ignoreTimeScale = false;

  Handle<VirtualCamera> _live;
  bool _blending = false;
  // Blending from a virtual camera that keeps moving, or from a fixed pose when a blend was
  // interrupted.
  Handle<VirtualCamera> _blendFrom;
  Pose _blendFromPose;
  float _blendTime = 0, _blendDuration = 0;
  // The pose last written before any shake.
  Pose _written;
  glm::vec3 _shakeOffset{0};
  glm::quat _shakeRotation{1, 0, 0, 0};
};

// Registers the virtual-camera components for copying and loading.
void RegisterCameraComponents();

}  // namespace engine
