#pragma once
// Builds a character's skeleton out of plain objects named after the bones ("Hips", "Spine",
// "Chest", "Head", "LeftUpperArm", ... "RightFoot"), each with a RigPrimitive saying which
// simple shape stands for it, so that a renderer can dress the rig and an animator can pose it.
// The character faces +Z with its arms hanging down; its feet stand at the root's origin.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/animation/Pose.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class GameObject;
class Transform;

enum class PrimitiveShape : std::int32_t { Box = 0, Sphere = 1, Capsule = 2 };

// The shape that stands for one bone: its size and its centre in the bone's own space.
class RigPrimitive : public Component {
 public:
  PrimitiveShape shape = PrimitiveShape::Box;
  glm::vec3 size{0.1f, 0.1f, 0.1f};
  glm::vec3 center{0, 0, 0};

  static void Describe(TypeBuilder<RigPrimitive>& t) {
    t.Field("shape", &RigPrimitive::shape).Field("size", &RigPrimitive::size).Field("center", &RigPrimitive::center);
  }
};

struct CharacterProportions {
  float hipsHeight = 1.0f;
  float spineLength = 0.12f;
  float chestLength = 0.22f;
  float neckToHead = 0.3f;
  float shoulderWidth = 0.4f;
  float upperArm = 0.28f;
  float lowerArm = 0.26f;
  float hipWidth = 0.2f;
  float upperLeg = 0.45f;
  float lowerLeg = 0.45f;

  static void Describe(TypeBuilder<CharacterProportions>& t) {
    t.Field("hipsHeight", &CharacterProportions::hipsHeight)
        .Field("spineLength", &CharacterProportions::spineLength)
        .Field("chestLength", &CharacterProportions::chestLength)
        .Field("neckToHead", &CharacterProportions::neckToHead)
        .Field("shoulderWidth", &CharacterProportions::shoulderWidth)
        .Field("upperArm", &CharacterProportions::upperArm)
        .Field("lowerArm", &CharacterProportions::lowerArm)
        .Field("hipWidth", &CharacterProportions::hipWidth)
        .Field("upperLeg", &CharacterProportions::upperLeg)
        .Field("lowerLeg", &CharacterProportions::lowerLeg);
  }
};

struct CharacterBones {
  std::array<Transform*, kHumanBoneCount> bones{};
  Transform& operator[](HumanBone b) const { return *bones[static_cast<std::size_t>(b)]; }
};

// Creates the bones under `root` (which must have none yet).
CharacterBones BuildCharacterRig(GameObject& root, const CharacterProportions& proportions = {});

}  // namespace engine
