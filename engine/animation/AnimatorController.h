#pragma once
// The state machines an animator runs: parameters, and per layer its states and the
// transitions between them. Plain data, loaded from asset files and shared by pointer; a gun
// brings its own controller and the animator swaps to it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

enum class AnimatorParameterType : std::int32_t { Float = 0, Bool = 1, Trigger = 2 };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  bool defaultBool = false;

  static void Describe(TypeBuilder<AnimatorParameter>& t) {
    t.Field("name", &AnimatorParameter::name)
        .Field("type", &AnimatorParameter::type)
        .Field("defaultFloat", &AnimatorParameter::defaultFloat)
        .Field("defaultBool", &AnimatorParameter::defaultBool);
  }
};

// If: a bool is true or a trigger is set. IfNot: a bool is false. Greater, Less: a float
// compared with the threshold.
enum class AnimatorConditionMode : std::int32_t { If = 0, IfNot = 1, Greater = 2, Less = 3 };

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;

  static void Describe(TypeBuilder<AnimatorCondition>& t) {
    t.Field("parameter", &AnimatorCondition::parameter)
        .Field("mode", &AnimatorCondition::mode)
        .Field("threshold", &AnimatorCondition::threshold);
  }
};

struct AnimatorTransition {
  std::string from;  // empty: from any state
  std::string to;
  std::vector<AnimatorCondition> conditions;  // all must hold; the triggers they use are consumed
  float duration = 0.15f;                     // cross-fade, in seconds of the state's playback
  bool hasExitTime = false;                   // also wait until the state's normalised time reaches exitTime
  float exitTime = 1;
  bool canTransitionToSelf = false;  // for transitions from any state

  static void Describe(TypeBuilder<AnimatorTransition>& t) {
    t.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("conditions", &AnimatorTransition::conditions)
        .Field("duration", &AnimatorTransition::duration)
        .Field("hasExitTime", &AnimatorTransition::hasExitTime)
        .Field("exitTime", &AnimatorTransition::exitTime)
        .Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
  }
};

struct AnimatorState {
  std::string name;
  std::string pose;  // a procedural pose ("Run", "Aim", ...); empty: the rest pose
  float length = 1;  // seconds of one cycle (looping) or of the whole (one-shot)
  bool loop = true;
  float speed = 1;
  std::string speedParameter;  // a float parameter multiplying the speed ("MotionSpeed"), or empty

  static void Describe(TypeBuilder<AnimatorState>& t) {
    t.Field("name", &AnimatorState::name)
        .Field("pose", &AnimatorState::pose)
        .Field("length", &AnimatorState::length)
        .Field("loop", &AnimatorState::loop)
        .Field("speed", &AnimatorState::speed)
        .Field("speedParameter", &AnimatorState::speedParameter);
  }
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1;   // the base layer (index 0) always has weight 1
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  const AnimatorState* FindState(std::string_view n) const;
  std::int32_t StateIndex(std::string_view n) const;

  static void Describe(TypeBuilder<AnimatorLayer>& t) {
    t.Field("name", &AnimatorLayer::name)
        .Field("defaultWeight", &AnimatorLayer::defaultWeight)
        .Field("defaultState", &AnimatorLayer::defaultState)
        .Field("states", &AnimatorLayer::states)
        .Field("transitions", &AnimatorLayer::transitions);
  }
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;

  const AnimatorParameter* FindParameter(std::string_view n) const;

  static void Describe(TypeBuilder<AnimatorController>& t) {
    t.Field("name", &AnimatorController::name)
        .Field("parameters", &AnimatorController::parameters)
        .Field("layers", &AnimatorController::layers);
  }
};

// A controller whose states play other poses: same machines, another look (a gun's variant).
struct AnimatorPoseOverride {
  std::string pose;
  std::string replacement;

  static void Describe(TypeBuilder<AnimatorPoseOverride>& t) {
    t.Field("pose", &AnimatorPoseOverride::pose).Field("replacement", &AnimatorPoseOverride::replacement);
  }
};

struct AnimatorOverrideController {
  std::string name;
  std::shared_ptr<AnimatorController> controller;
  std::vector<AnimatorPoseOverride> overrides;

  // The base controller with the replacements made; null without a base.
  std::shared_ptr<AnimatorController> Resolve() const;

  static void Describe(TypeBuilder<AnimatorOverrideController>& t) {
    t.Field("name", &AnimatorOverrideController::name)
        .Field("controller", &AnimatorOverrideController::controller)
        .Field("overrides", &AnimatorOverrideController::overrides);
  }
};

}  // namespace engine
