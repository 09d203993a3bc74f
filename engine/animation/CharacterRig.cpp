/*
 * Creates a character's bones as a tree of objects, each placed relative to its parent joint. The
 * hips come first, then the trunk, then arms hung from the chest and legs from the hips, since a
 * child needs its parent's Transform. The returned table points at the created transforms and does
 * not own them.
 */
#include "engine/animation/CharacterRig.h"

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

CharacterBones BuildCharacterRig(GameObject& root, const CharacterProportions& p) {
  // Checked before anything is created, so the throw leaves the root without a half-built second
  // rig.
  if (root.transform().Find(HumanBoneName(HumanBone::Hips)))
    throw std::logic_error("'" + root.Name() + "' already has a character rig");
  CharacterBones out;
  World& world = root.world();
  using B = HumanBone;
  // `local` places the joint in the parent's space, while `center` shifts only the drawn shape
  // away from that joint.
  auto bone = [&](B b, Transform& parent, const glm::vec3& local, PrimitiveShape shape, const glm::vec3& size,
                  const glm::vec3& center) -> Transform& {
    GameObject& g = world.CreateObject(std::string(HumanBoneName(b)), &parent);
    g.transform().SetLocalPosition(local);
    RigPrimitive& prim = g.AddComponent<RigPrimitive>();
    prim.shape = shape;
    prim.size = size;
    prim.center = center;
    out.bones[static_cast<std::size_t>(b)] = &g.transform();
    return g.transform();
  };
  const auto Box = PrimitiveShape::Box, Capsule = PrimitiveShape::Capsule, Sphere = PrimitiveShape::Sphere;

  // The hips' height is not derived from the legs, so longer legs need higher hips. With the
  // defaults the ankles are at 1.0 - 0.05 - 0.45 - 0.45 = 0.05 above the root.
  Transform& hips = bone(B::Hips, root.transform(), {0, p.hipsHeight, 0}, Box, {p.hipWidth + 0.1f, 0.14f, 0.18f}, {0, 0, 0});
  Transform& spine = bone(B::Spine, hips, {0, p.spineLength, 0}, Box, {0.28f, p.chestLength, 0.16f}, {0, p.chestLength * 0.5f, 0});
  Transform& chest = bone(B::Chest, spine, {0, p.chestLength, 0}, Box, {p.shoulderWidth, 0.24f, 0.2f}, {0, 0.1f, 0});
  bone(B::Head, chest, {0, p.neckToHead, 0}, Sphere, {0.22f, 0.24f, 0.22f}, {0, 0.08f, 0});

  const float sx = p.shoulderWidth * 0.5f;
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -sx : sx;
    const B upper = side == 0 ? B::LeftUpperArm : B::RightUpperArm;
    const B lower = side == 0 ? B::LeftLowerArm : B::RightLowerArm;
    const B hand = side == 0 ? B::LeftHand : B::RightHand;
    // A limb's shape is centred half its length below the joint so that it ends at the next one:
    // an upper arm of 0.28 has its centre at -0.14 and the elbow at -0.28.
    Transform& u = bone(upper, chest, {x, 0.2f, 0}, Capsule, {0.08f, p.upperArm, 0.08f}, {0, -p.upperArm * 0.5f, 0});
    Transform& l = bone(lower, u, {0, -p.upperArm, 0}, Capsule, {0.07f, p.lowerArm, 0.07f}, {0, -p.lowerArm * 0.5f, 0});
    bone(hand, l, {0, -p.lowerArm, 0}, Box, {0.06f, 0.1f, 0.04f}, {0, -0.05f, 0});
  }
  const float hx = p.hipWidth * 0.5f;
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -hx : hx;
    const B upper = side == 0 ? B::LeftUpperLeg : B::RightUpperLeg;
    const B lower = side == 0 ? B::LeftLowerLeg : B::RightLowerLeg;
    const B foot = side == 0 ? B::LeftFoot : B::RightFoot;
    Transform& u = bone(upper, hips, {x, -0.05f, 0}, Capsule, {0.11f, p.upperLeg, 0.11f}, {0, -p.upperLeg * 0.5f, 0});
    Transform& l = bone(lower, u, {0, -p.upperLeg, 0}, Capsule, {0.09f, p.lowerLeg, 0.09f}, {0, -p.lowerLeg * 0.5f, 0});
    bone(foot, l, {0, -p.lowerLeg, 0}, Box, {0.09f, 0.06f, 0.22f}, {0, 0.0f, 0.06f});
  }
  return out;
}

}  // namespace engine
