#pragma once
// Runs an animator controller's state machines on a character rig: named bool, float and
// trigger parameters pick the states, layer weights blend the layers, and each state plays a
// procedural pose on the bones found by name under the animator's object. Poses are written
// after the frame's updates; the rig builder on the same object then applies its constraints.
//
// Parameters and layer weights belong to the character, not to the controller: swapping the
// controller (a new gun) keeps the values already set and adds the new controller's defaults.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/Pose.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

class Animator : public Component {
 public:
  // --- Controller --------------------------------------------------------------------
  void SetController(std::shared_ptr<AnimatorController> controller);
  void SetController(const std::shared_ptr<AnimatorOverrideController>& overrideController);
  // What runs (an override controller is resolved into one); null when none is set.
  const std::shared_ptr<AnimatorController>& Controller() const { return _running; }
  // What was assigned, for identity checks: the controller or the override controller.
  const void* AssignedController() const;

  // --- Parameters ----------------------------------------------------------------------
  // Setting a parameter the controller does not declare creates it. Setting one as another
  // type than it has is refused with a warning in the log.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  // A trigger stays set until a transition that tests it is taken, or it is reset.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const;
  // How often the trigger has been fired since the animator was created.
  std::int32_t TriggerCount(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // --- Layers --------------------------------------------------------------------------
  // Any non-negative index may be set; it takes effect for the layers the controller has.
  // The value is kept as given and clamped to [0, 1] only when layers are blended.
  void SetLayerWeight(std::int32_t layer, float weight);
  float GetLayerWeight(std::int32_t layer) const;
  std::int32_t LayerCount() const;

  // Multiplies every state's playback (0 freezes the character).
  float Speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }

  // Every layer back in its entry state from its start and every parameter at its controller's
  // default, as on a fresh start: the pose no longer depends on what played before.
  void Restart();

  // --- State ---------------------------------------------------------------------------
  // Empty when the layer does not exist or has no state.
  std::string_view CurrentStateName(std::int32_t layer) const;
  bool IsInState(std::int32_t layer, std::string_view state) const { return CurrentStateName(layer) == state; }
  float NormalizedTime(std::int32_t layer) const;
  bool IsInTransition(std::int32_t layer) const;
  // Raised when a layer enters a state: layer index, state name.
  Event<std::int32_t, const std::string&> StateEntered;

  // --- Rig -----------------------------------------------------------------------------
  // Finds the bones by name under this object and takes their placement now as the rest pose.
  void Rebind();
  Transform* Bone(HumanBone bone) const;
  bool DrivesBone(const Transform* t) const;
  // The pose written in the last update (relative to rest).
  const Pose& LastPose() const { return _lastPose; }

  // Advances the machines by `dt` seconds and writes the pose (the frame does this with
  // the scaled frame time).
  void Update(float dt);

  static void Describe(TypeBuilder<Animator>& t) {
    t.Field("_controller", &Animator::_controller)
        .Field("_overrideController", &Animator::_overrideController)
        .Field("_speed", &Animator::_speed);
  }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  // Installs the controller fields set by data or a copy, once.
  void InstallAssigned();
  struct Param {
    std::string name;
    AnimatorParameterType type;
    float f = 0;
    bool b = false;
    std::int32_t fired = 0;
  };
  struct LayerState {
    std::int32_t state = -1;
    float time = 0;
    std::int32_t previous = -1;  // the state faded out of, while in a transition
    float previousTime = 0;
    float fade = 0, fadeDuration = 0;
  };

  Param* Find(std::string_view name);
  const Param* Find(std::string_view name) const;
  Param* FindOrAdd(std::string_view name, AnimatorParameterType type, const char* setter);
  void Install(std::shared_ptr<AnimatorController> running);
  void EnterState(std::int32_t layer, std::int32_t state, float fadeDuration);
  float StateSpeed(const AnimatorState& s) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  void SampleLayer(std::int32_t layer, Pose& out) const;
  void SampleState(const AnimatorState& s, float time, Pose& out) const;
  void ApplyPose(const Pose& pose);
  void EnsureBound();

  std::shared_ptr<AnimatorController> _controller;
  std::shared_ptr<AnimatorOverrideController> _overrideController;
  float _speed = 1;

  std::shared_ptr<AnimatorController> _running;
  std::vector<Param> _params;
  std::vector<float> _weights;
  std::vector<bool> _weightSet;
  std::vector<LayerState> _layers;

  bool _bound = false;
  std::array<Handle<GameObject>, kHumanBoneCount> _bones{};
  std::array<glm::quat, kHumanBoneCount> _restRotation{};
  std::array<glm::vec3, kHumanBoneCount> _restPosition{};
  Pose _lastPose;
  mutable std::vector<std::string> _warnedPoses;
};

// Registers the animation components for copying and loading.
void RegisterAnimationComponents();

}  // namespace engine
