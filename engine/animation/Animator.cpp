/*
 * Runs a controller's layered state machines each frame and writes the blended pose onto named
 * bones below this object. Installing a controller merges its declared parameters into the
 * component's own and enters each layer's default state. Update then advances state times and
 * fades, takes transitions, samples layer 0, blends the higher layers over it and applies the
 * result. Parameters and layer weights belong to the component, so they outlive a change of
 * controller, while layer states are rebuilt. Entering a state calls outside handlers that may
 * install another controller, which shapes the order of steps in EnterState and Update.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/animation/Rigging.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "parameter";
}

// Maps seconds in a state to a 0 to 1 position in its pose. With a length of 2 and a time of 5, a
// looping state gives 2.5 - 2 = 0.5 and a non-looping one stays at 1. Without a length, a loop
// rests at its start and a one-shot at its end.
float Phase(const AnimatorState& s, float time) {
  if (s.length <= 0) return s.loop ? 0.0f : 1.0f;
  const float n = time / s.length;
  if (s.loop) return n - std::floor(n);
  return std::clamp(n, 0.0f, 1.0f);
}

}  // namespace

void Animator::SampleState(const AnimatorState& s, float time, Pose& out) const {
  if (s.pose.empty()) return;
  if (SampleProceduralPose(s.pose, Phase(s, time), out)) return;
  // Unknown poses leave the bones at rest; said once per name so the log stays readable.
  if (std::find(_warnedPoses.begin(), _warnedPoses.end(), s.pose) != _warnedPoses.end()) return;
  _warnedPoses.push_back(s.pose);
  Log::Warning("Animator on '{}': state '{}' plays the unknown pose '{}'", gameObject().Name(), s.name, s.pose);
}

// --- Controller ------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  // Assigning the controller that already runs changes nothing, so states and times carry on. A
  // null one falls through and stops the animator.
  if (controller && controller == _controller && !_overrideController && _running) return;
  _overrideController.reset();
  _controller = std::move(controller);
  Install(_controller);
}

void Animator::SetController(const std::shared_ptr<AnimatorOverrideController>& overrideController) {
  if (overrideController && overrideController == _overrideController && _running) return;
  _controller.reset();
  _overrideController = overrideController;
  Install(overrideController ? overrideController->Resolve() : nullptr);
}

// The asset that was assigned, not the controller that runs: for an override, _running holds what
// Resolve returned.
const void* Animator::AssignedController() const {
  if (_overrideController) return _overrideController.get();
  return _controller.get();
}

// Null leaves no layers to play but keeps the parameters and layer weights.
void Animator::Install(std::shared_ptr<AnimatorController> running) {
  _running = std::move(running);
  _layers.clear();
  if (!_running) return;
  for (const AnimatorParameter& def : _running->parameters) {
    Param* p = Find(def.name);
    // A value set before the controller arrived survives when the types agree. On a mismatch the
    // controller's type and defaults win.
    if (p && p->type == def.type) continue;
    if (p) {
      Log::Warning("Animator on '{}': parameter '{}' was used as a {}, the controller '{}' declares a {}", gameObject().Name(),
                   def.name, TypeName(p->type), _running->name, TypeName(def.type));
    } else {
      _params.push_back({def.name, def.type});
      p = &_params.back();
    }
    p->type = def.type;
    p->f = def.defaultFloat;
    p->b = def.type == AnimatorParameterType::Bool && def.defaultBool;
  }
  _layers.resize(_running->layers.size());
  for (std::size_t l = 0; l < _running->layers.size(); ++l) {
    const AnimatorLayer& layer = _running->layers[l];
    if (layer.states.empty()) continue;
    // A default state whose name is not found falls back to the first state.
    const std::int32_t s = layer.defaultState.empty() ? 0 : std::max(layer.StateIndex(layer.defaultState), 0);
    EnterState(static_cast<std::int32_t>(l), s, 0);
  }
}

// Dropping the parameters first makes Install add them again with the controller's defaults and
// trigger counts from the start. Layer weights set by code are kept, and StateEntered fires again
// for the default states.
void Animator::Restart() {
  _params.clear();
  Install(_running);
}

// --- Parameters ----------------------------------------------------------------------

Animator::Param* Animator::Find(std::string_view name) {
  for (Param& p : _params)
    if (p.name == name) return &p;
  return nullptr;
}

const Animator::Param* Animator::Find(std::string_view name) const {
  for (const Param& p : _params)
    if (p.name == name) return &p;
  return nullptr;
}

// Creates a parameter nobody has declared yet, so callers can set values before a controller is
// installed. Returns null when the name exists with another type, and the setters then do nothing.
Animator::Param* Animator::FindOrAdd(std::string_view name, AnimatorParameterType type, const char* setter) {
  if (Param* p = Find(name)) {
    if (p->type == type) return p;
    Log::Warning("Animator on '{}': {} '{}' refused, the parameter is a {}", gameObject().Name(), setter, name, TypeName(p->type));
    return nullptr;
  }
  _params.push_back({std::string(name), type});
  return &_params.back();
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Param* p = FindOrAdd(name, AnimatorParameterType::Bool, "SetBool")) p->b = value;
}

// A trigger reads as false here even while it is set, because the type must match.
bool Animator::GetBool(std::string_view name) const {
  const Param* p = Find(name);
  return p && p->type == AnimatorParameterType::Bool && p->b;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Param* p = FindOrAdd(name, AnimatorParameterType::Float, "SetFloat")) p->f = value;
}

float Animator::GetFloat(std::string_view name) const {
  const Param* p = Find(name);
  return p && p->type == AnimatorParameterType::Float ? p->f : 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
  if (Param* p = FindOrAdd(name, AnimatorParameterType::Trigger, "SetTrigger")) {
    p->b = true;
    // Counts every call, including one made while the trigger is still set. Neither a transition
    // nor ResetTrigger lowers it.
    ++p->fired;
  }
}

void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindOrAdd(name, AnimatorParameterType::Trigger, "ResetTrigger")) p->b = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const Param* p = Find(name);
  return p && p->type == AnimatorParameterType::Trigger && p->b;
}

std::int32_t Animator::TriggerCount(std::string_view name) const {
  const Param* p = Find(name);
  return p && p->type == AnimatorParameterType::Trigger ? p->fired : 0;
}

bool Animator::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

// --- Layers --------------------------------------------------------------------------

void Animator::SetLayerWeight(std::int32_t layer, float weight) {
  if (layer < 0) throw std::out_of_range("Animator::SetLayerWeight: negative layer index " + std::to_string(layer));
  if (!std::isfinite(weight)) throw std::invalid_argument("Animator::SetLayerWeight: the weight must be a finite number");
  const auto i = static_cast<std::size_t>(layer);
  // Accepts layers the controller does not have, or not yet. Setting layer 2 first makes three
  // entries, with 0 and 1 marked as not set so that GetLayerWeight still uses their defaults.
  if (_weights.size() <= i) {
    _weights.resize(i + 1, 0.0f);
    _weightSet.resize(i + 1, false);
  }
  _weights[i] = weight;
  _weightSet[i] = true;
}

// A weight set by code comes before the controller's default, and layer 0 defaults to 1. The value
// is returned unclamped; Update limits it to 0..1 and blends only the layers above 0 by it.
float Animator::GetLayerWeight(std::int32_t layer) const {
  if (layer < 0) throw std::out_of_range("Animator::GetLayerWeight: negative layer index " + std::to_string(layer));
  const auto i = static_cast<std::size_t>(layer);
  if (i < _weights.size() && _weightSet[i]) return _weights[i];
  if (_running && i < _running->layers.size()) return i == 0 ? 1.0f : _running->layers[i].defaultWeight;
  return 0.0f;
}

std::int32_t Animator::LayerCount() const { return _running ? static_cast<std::int32_t>(_running->layers.size()) : 0; }

// --- State ---------------------------------------------------------------------------

std::string_view Animator::CurrentStateName(std::int32_t layer) const {
  if (!_running || layer < 0 || static_cast<std::size_t>(layer) >= _layers.size()) return {};
  const LayerState& ls = _layers[static_cast<std::size_t>(layer)];
  if (ls.state < 0) return {};
  return _running->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(ls.state)].name;
}

float Animator::NormalizedTime(std::int32_t layer) const {
  if (!_running || layer < 0 || static_cast<std::size_t>(layer) >= _layers.size()) return 0;
  const LayerState& ls = _layers[static_cast<std::size_t>(layer)];
  if (ls.state < 0) return 0;
  const AnimatorState& s = _running->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(ls.state)];
  // Not wrapped, so it also counts loops: 5 seconds into a 2 second state is 2.5.
  return s.length > 0 ? ls.time / s.length : 0.0f;
}

bool Animator::IsInTransition(std::int32_t layer) const {
  if (layer < 0 || static_cast<std::size_t>(layer) >= _layers.size()) return false;
  return _layers[static_cast<std::size_t>(layer)].previous >= 0;
}

// Needs a running controller and valid indexes. With a fade and a state to leave, the old state
// keeps its time and goes on playing as the previous one; otherwise the change is a cut.
void Animator::EnterState(std::int32_t layer, std::int32_t state, float fadeDuration) {
  LayerState& ls = _layers[static_cast<std::size_t>(layer)];
  if (fadeDuration > 0 && ls.state >= 0) {
    ls.previous = ls.state;
    ls.previousTime = ls.time;
    ls.fade = 0;
    ls.fadeDuration = fadeDuration;
  } else {
    ls.previous = -1;
  }
  ls.state = state;
  ls.time = 0;
  // A copy: a handler may swap the controller that holds the name.
  const std::string name = _running->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)].name;
  // Comes last because a handler that installs a controller clears _layers, after which ls must
  // not be touched.
  StateEntered.Invoke(layer, name);
}

float Animator::StateSpeed(const AnimatorState& s) const {
  float m = _speed * s.speed;
  // A missing or non-float speed parameter reads as 0 and freezes the state.
  if (!s.speedParameter.empty()) m *= GetFloat(s.speedParameter);
  return m;
}

// All conditions must hold, and an empty list does. An unknown parameter fails the transition,
// even for IfNot.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Param* p = Find(c.parameter);
    if (!p) return false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        if (p->type == AnimatorParameterType::Float || !p->b) return false;
        break;
      case AnimatorConditionMode::IfNot:
        if (p->type == AnimatorParameterType::Float || p->b) return false;
        break;
      // Both comparisons are strict and written so that a NaN value fails them.
      case AnimatorConditionMode::Greater:
        if (p->type != AnimatorParameterType::Float || !(p->f > c.threshold)) return false;
        break;
      case AnimatorConditionMode::Less:
        if (p->type != AnimatorParameterType::Float || !(p->f < c.threshold)) return false;
        break;
    }
  }
  return true;
}

// --- Rig -----------------------------------------------------------------------------

void Animator::Rebind() {
  // Puts bones back at rest before they are read again, or the current animated pose would be
  // recorded as the new rest.
  if (_bound) {
    for (std::size_t i = 0; i < kHumanBoneCount; ++i)
      if (GameObject* g = _bones[i].Get()) {
        g->transform().SetLocalRotation(_restRotation[i]);
        g->transform().SetLocalPosition(_restPosition[i]);
      }
  }
  // Depth-first search below the starting transform, which is not tested itself. The first match
  // wins when names repeat.
  std::function<Transform*(Transform&, std::string_view)> find = [&](Transform& t, std::string_view name) -> Transform* {
    for (Transform* c : t.Children()) {
      if (c->gameObject().Name() == name) return c;
      if (Transform* d = find(*c, name)) return d;
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    Transform* t = find(transform(), HumanBoneName(static_cast<HumanBone>(i)));
    _bones[i] = t ? &t->gameObject() : nullptr;
    if (t) {
      _restRotation[i] = t->LocalRotation();
      _restPosition[i] = t->LocalPosition();
    }
  }
  _bound = true;
}

Transform* Animator::Bone(HumanBone bone) const {
  const auto i = static_cast<std::size_t>(bone);
  if (i >= kHumanBoneCount) return nullptr;
  GameObject* g = _bones[i].Get();
  return g ? &g->transform() : nullptr;
}

// True for any bone found, even one the current pose leaves alone, since ApplyPose writes them
// all.
bool Animator::DrivesBone(const Transform* t) const {
  if (!_running || !t) return false;
  for (const auto& b : _bones)
    if (b.Get() && &b.Get()->transform() == t) return true;
  return false;
}

void Animator::EnsureBound() {
  if (!_bound) Rebind();
}

void Animator::SampleLayer(std::int32_t layer, Pose& out) const {
  const LayerState& ls = _layers[static_cast<std::size_t>(layer)];
  if (ls.state < 0) return;
  const AnimatorLayer& L = _running->layers[static_cast<std::size_t>(layer)];
  const AnimatorState& cur = L.states[static_cast<std::size_t>(ls.state)];
  if (ls.previous < 0) {
    SampleState(cur, ls.time, out);
    return;
  }
  // Both states go into poses of their own, so a bone missing from the new state can be told apart
  // before blending.
  Pose from, to;
  SampleState(L.states[static_cast<std::size_t>(ls.previous)], ls.previousTime, from);
  SampleState(cur, ls.time, to);
  // Bones only the old state moved fade back to rest.
  for (std::size_t i = 0; i < kHumanBoneCount; ++i)
    if (from.set.test(i) && !to.set.test(i)) to.Set(static_cast<HumanBone>(i), glm::quat(1, 0, 0, 0));
  // Rotations and offsets are relative to rest, so identity and zero mean the rest pose.
  if (from.hasHipsOffset && !to.hasHipsOffset) to.SetHipsOffset({0, 0, 0});
  // The weight is the share of the fade done: 0.1 of 0.25 seconds gives 0.4.
  from.BlendFrom(to, ls.fadeDuration > 0 ? ls.fade / ls.fadeDuration : 1.0f);
  out.BlendFrom(from, 1.0f);
}

void Animator::ApplyPose(const Pose& pose) {
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    GameObject* g = _bones[i].Get();
    if (!g) continue;
    // Always starts from the stored rest, so nothing adds up over frames and bones without a value
    // return to rest.
    g->transform().SetLocalRotation(pose.set.test(i) ? _restRotation[i] * pose.rotation[i] : _restRotation[i]);
    if (i == static_cast<std::size_t>(HumanBone::Hips))
      g->transform().SetLocalPosition(_restPosition[i] + (pose.hasHipsOffset ? pose.hipsOffset : glm::vec3(0)));
  }
}

void Animator::Update(float dt) {
  EnsureBound();
  if (!_running) return;
  // Held for the update: a state-entered handler may swap the controller.
  const std::shared_ptr<AnimatorController> keep = _running;
  // The layer count is read again each round because a handler may have replaced the layers.
  for (std::size_t l = 0; l < _layers.size(); ++l) {
    LayerState& ls = _layers[l];
    if (ls.state < 0) continue;
    const AnimatorLayer& L = _running->layers[l];
    const AnimatorState& cur = L.states[static_cast<std::size_t>(ls.state)];
    const float m = StateSpeed(cur);
    // A negative speed runs the state back to its start and holds it there.
    ls.time = std::max(0.0f, ls.time + dt * m);
    if (ls.previous >= 0) {
      ls.previousTime = std::max(0.0f, ls.previousTime + dt * StateSpeed(L.states[static_cast<std::size_t>(ls.previous)]));
      // The fade runs at the new state's speed, so a frozen character stays frozen mid-blend.
      ls.fade += dt * m;
      // A fade that ends here lets this same update take the next transition.
      if (ls.fade >= ls.fadeDuration) ls.previous = -1;
    }
    if (ls.previous >= 0) continue;  // no new transition while one fades
    // Unwrapped, so an exit time of 1.5 on a 2 second loop is reached after 3 seconds. A state
    // without length counts as finished.
    const float normalized = cur.length > 0 ? ls.time / cur.length : 1.0f;
    // Transitions without a source state are tried first, then those from the current state.
    // Within a pass the first that qualifies wins.
    for (int pass = 0; pass < 2; ++pass) {
      const AnimatorTransition* taken = nullptr;
      for (const AnimatorTransition& t : L.transitions) {
        if (pass == 0 ? !t.from.empty() : t.from != cur.name) continue;
        const std::int32_t to = L.StateIndex(t.to);
        if (to < 0) continue;
        if (t.from.empty() && to == ls.state && !t.canTransitionToSelf) continue;
        if (t.conditions.empty() && !t.hasExitTime) continue;  // would fire every update
        if (t.hasExitTime && normalized < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        taken = &t;
        break;
      }
      if (!taken) continue;
      // Only the taken transition uses up its triggers; others stay set for later updates.
      // Clearing comes before EnterState so that a trigger set by a handler is not lost, and later
      // layers no longer see the cleared ones.
      for (const AnimatorCondition& c : taken->conditions)
        if (Param* p = Find(c.parameter); p && p->type == AnimatorParameterType::Trigger) p->b = false;
      // At most one transition per layer and update. The layer's references may be stale after
      // this call, so the loop leaves at once.
      EnterState(static_cast<std::int32_t>(l), L.StateIndex(taken->to), taken->duration);
      break;
    }
  }

  Pose pose;
  if (!_layers.empty()) SampleLayer(0, pose);
  for (std::size_t l = 1; l < _layers.size(); ++l) {
    const float w = std::clamp(GetLayerWeight(static_cast<std::int32_t>(l)), 0.0f, 1.0f);
    if (w <= 0) continue;
    Pose layerPose;
    SampleLayer(static_cast<std::int32_t>(l), layerPose);
    // Layers blend in index order, each over the result of those below.
    pose.BlendFrom(layerPose, w);
  }
  ApplyPose(pose);
  _lastPose = pose;
}

// Does nothing once a controller runs, so the second call from OnFirstFrame does not restart
// states entered in OnCreate.
void Animator::InstallAssigned() {
  if (_running) return;
  if (_overrideController)
    Install(_overrideController->Resolve());
  else if (_controller)
    Install(_controller);
}

void Animator::OnCreate() { InstallAssigned(); }

void Animator::OnFirstFrame() {
  InstallAssigned();
  EnsureBound();
}

void Animator::OnAfterFrame() {
  Update(time().DeltaTime());
  // Constraints go on top of the pose just written.
  if (RigBuilder* rig = GetComponent<RigBuilder>()) rig->Evaluate();
}

}  // namespace engine
