/*
 * Looks up states and parameters by name, first match winning, and builds a controller with its
 * poses swapped.
 */
#include "engine/animation/AnimatorController.h"

namespace engine {

const AnimatorState* AnimatorLayer::FindState(std::string_view n) const {
  for (const AnimatorState& s : states)
    if (s.name == n) return &s;
  return nullptr;
}

std::int32_t AnimatorLayer::StateIndex(std::string_view n) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == n) return static_cast<std::int32_t>(i);
  return -1;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view n) const {
  for (const AnimatorParameter& p : parameters)
    if (p.name == n) return &p;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorOverrideController::Resolve() const {
  if (!controller) return nullptr;
  // Copies the layers and states by value, so the shared base keeps its own poses.
  auto out = std::make_shared<AnimatorController>(*controller);
  if (!name.empty()) out->name = name;
  for (AnimatorLayer& l : out->layers)
    for (AnimatorState& s : l.states)
      for (const AnimatorPoseOverride& o : overrides)
        if (s.pose == o.pose) {
          s.pose = o.replacement;
          // Stops at the first match, so replacements do not chain: with A to B and B to C, a
          // state playing A ends with B.
          break;
        }
  return out;
}

}  // namespace engine
