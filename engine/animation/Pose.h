#pragma once
// The bones of a character rig and procedural poses over them. A pose turns bones relative to
// their rest placement; it names only the bones it moves, so a layer that sets the arms leaves
// the legs of the layer below alone.

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

enum class HumanBone : std::int32_t {
  Hips = 0,
  Spine,
  Chest,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
};
inline constexpr std::size_t kHumanBoneCount = 16;

// The object name of each bone in a character rig ("Hips", "LeftHand", ...).
std::string_view HumanBoneName(HumanBone bone);

struct Pose {
  std::array<glm::quat, kHumanBoneCount> rotation{};  // relative to the rest rotation
  std::bitset<kHumanBoneCount> set;
  glm::vec3 hipsOffset{0, 0, 0};  // added to the rest position of the hips
  bool hasHipsOffset = false;

  Pose() { rotation.fill(glm::quat(1, 0, 0, 0)); }
  // Turns a bone by Euler degrees (the engine's z, x, y order) relative to its rest.
  void Set(HumanBone bone, const glm::vec3& eulerDegrees);
  void Set(HumanBone bone, const glm::quat& q);
  bool Has(HumanBone bone) const { return set.test(static_cast<std::size_t>(bone)); }
  const glm::quat& Rotation(HumanBone bone) const { return rotation[static_cast<std::size_t>(bone)]; }
  void SetHipsOffset(const glm::vec3& offset) {
    hipsOffset = offset;
    hasHipsOffset = true;
  }

  // Blends `over` onto this pose by `weight` in [0, 1], for the bones `over` names.
  void BlendFrom(const Pose& over, float weight);
};

// The built-in procedural poses: "Idle", "Run", "Climb", "Hang", "Fly", "Aim", "Hit", "Dead".
// `phase` is the normalised time of the state playing it: one cycle of a looping pose, or
// the whole of a one-shot ("Hit", "Dead"). False for an unknown name.
bool SampleProceduralPose(std::string_view name, float phase, Pose& out);
const std::vector<std::string_view>& ProceduralPoseNames();

}  // namespace engine
