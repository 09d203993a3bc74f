/*
 * Enters the animation components and both controller types in the shared type registry, each
 * under a string equal to its class name; changing a string changes the name the type is
 * registered by.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/CharacterRig.h"
#include "engine/animation/Rigging.h"

namespace engine {

void RegisterAnimationComponents() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<Animator>("Animator");
  r.Register<Animation>("Animation");
  r.Register<RigBuilder>("RigBuilder");
  r.Register<MultiAimConstraint>("MultiAimConstraint");
  r.Register<TwoBoneIKConstraint>("TwoBoneIKConstraint");
  r.Register<RigPrimitive>("RigPrimitive");
  r.Register<AnimatorController>("AnimatorController");
  r.Register<AnimatorOverrideController>("AnimatorOverrideController");
}

}  // namespace engine
