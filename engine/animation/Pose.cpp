/*
 * Turns a pose name and a phase into bone rotations, and merges one pose onto another. The sampler
 * finds the name in a table and calls that pose's function, which writes through Pose::Set and so
 * marks the bones it touches. BlendFrom relies on those marks to leave the other bones alone. The
 * pose functions clear nothing in the pose they are given, so a caller wanting one pose by itself
 * passes a fresh one.
 */
#include "engine/animation/Pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/MathUtil.h"

namespace engine {

namespace {

// Indexed by the enum's value, so the order here must stay that of HumanBone.
constexpr std::string_view kBoneNames[kHumanBoneCount] = {
    "Hips",          "Spine",     "Chest",        "Head",         "LeftUpperArm", "LeftLowerArm",  "LeftHand",      "RightUpperArm",
    "RightLowerArm", "RightHand", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",     "RightUpperLeg", "RightLowerLeg", "RightFoot"};

using B = HumanBone;
constexpr float kTau = glm::two_pi<float>();

// Eases in and out with no speed at either end: 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 gives
// 0.5.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Angles in degrees. Limbs hang along -Y at rest and the character faces +Z, so a negative
// turn about X swings an arm or leg forward and a positive one leans the spine forward.

void Idle(float p, Pose& o) {
  const float s = std::sin(kTau * p);
  o.Set(B::Chest, {2 * s, 0, 0});
  o.Set(B::Head, {-1 * s, 0, 0});
  o.Set(B::LeftUpperArm, {0, 0, -6});
  o.Set(B::RightUpperArm, {0, 0, 6});
  o.Set(B::LeftLowerArm, {-8, 0, 0});
  o.Set(B::RightLowerArm, {-8, 0, 0});
}

// The legs swing in opposition and each arm opposes the leg on its side. At phase 0.25 the left
// thigh is 40 degrees forward, the right 40 back, and the left upper arm 35 back.
void Run(float p, Pose& o) {
  const float s = std::sin(kTau * p), c = std::cos(kTau * p);
  o.Set(B::Spine, {12, 0, 0});
  o.Set(B::Chest, {0, 8 * s, 0});
  // The head's turn cancels the chest's, so the face stays forward while the shoulders twist.
  o.Set(B::Head, {-10, -8 * s, 0});
  o.Set(B::LeftUpperLeg, {-40 * s, 0, 0});
  o.Set(B::RightUpperLeg, {40 * s, 0, 0});
  // Follows the cosine, a quarter cycle off the thigh, so the knee bends most (60 degrees) as the
  // thigh passes the vertical on its way forward, and least (15) on its way back.
  o.Set(B::LeftLowerLeg, {15 + 45 * (0.5f + 0.5f * c), 0, 0});
  o.Set(B::RightLowerLeg, {15 + 45 * (0.5f - 0.5f * c), 0, 0});
  o.Set(B::LeftFoot, {-10 * s, 0, 0});
  o.Set(B::RightFoot, {10 * s, 0, 0});
  o.Set(B::LeftUpperArm, {35 * s, 0, -8});
  o.Set(B::RightUpperArm, {-35 * s, 0, 8});
  o.Set(B::LeftLowerArm, {-70, 0, 0});
  o.Set(B::RightLowerArm, {-70, 0, 0});
  // The absolute value makes two bobs per cycle, one for each step, between -0.02 and 0.02.
  o.SetHipsOffset({0, 0.04f * std::abs(s) - 0.02f, 0});
}

// Opposite limbs reach together: at phase 0.25 the right upper arm is at -175 and the left thigh
// at -70, while the left arm is down at -125 and the right thigh at -20.
void Climb(float p, Pose& o) {
  const float s = std::sin(kTau * p);
  o.Set(B::Spine, {-5, 0, 0});
  o.Set(B::Head, {-15, 0, 0});
  o.Set(B::LeftUpperArm, {-150 + 25 * s, 0, -5});
  o.Set(B::RightUpperArm, {-150 - 25 * s, 0, 5});
  o.Set(B::LeftLowerArm, {-30 - 20 * s, 0, 0});
  o.Set(B::RightLowerArm, {-30 + 20 * s, 0, 0});
  o.Set(B::LeftUpperLeg, {-45 - 25 * s, 0, 0});
  o.Set(B::RightUpperLeg, {-45 + 25 * s, 0, 0});
  o.Set(B::LeftLowerLeg, {70 + 10 * s, 0, 0});
  o.Set(B::RightLowerLeg, {70 - 10 * s, 0, 0});
}

void Hang(float p, Pose& o) {
  const float s = std::sin(kTau * p);
  o.Set(B::Spine, {4 * s, 0, 0});
  o.Set(B::Head, {-10, 0, 0});
  o.Set(B::LeftUpperArm, {-175, 0, -8});
  o.Set(B::RightUpperArm, {-175, 0, 8});
  o.Set(B::LeftLowerArm, {-5, 0, 0});
  o.Set(B::RightLowerArm, {-5, 0, 0});
  o.Set(B::LeftUpperLeg, {10 * s, 0, -3});
  o.Set(B::RightUpperLeg, {10 * s, 0, 3});
  o.Set(B::LeftLowerLeg, {15, 0, 0});
  o.Set(B::RightLowerLeg, {15, 0, 0});
}

void Fly(float p, Pose& o) {
  const float s = std::sin(kTau * p);
  // Pitches the whole body through its root bone. The spine and head bend back against it, leaving
  // the head at 75 - 15 - 45 = 15 degrees.
  o.Set(B::Hips, {75, 0, 0});
  o.Set(B::Spine, {-15, 0, 0});
  o.Set(B::Head, {-45, 0, 0});
  o.Set(B::LeftUpperArm, {10 * s, 0, -75});
  o.Set(B::RightUpperArm, {10 * s, 0, 75});
  o.Set(B::LeftLowerArm, {-10, 0, 0});
  o.Set(B::RightLowerArm, {-10, 0, 0});
  o.Set(B::LeftUpperLeg, {10 + 5 * s, 0, -6});
  o.Set(B::RightUpperLeg, {10 - 5 * s, 0, 6});
  o.Set(B::LeftLowerLeg, {20, 0, 0});
  o.Set(B::RightLowerLeg, {20, 0, 0});
}

void Aim(float, Pose& o) {
  // A zero turn still marks the bone as set, so at full weight this cancels a chest twist from the
  // layer below, such as Run's. Hips, spine and legs are not named and keep what that layer gave
  // them.
  o.Set(B::Chest, {0, 0, 0});
  o.Set(B::Head, {5, 0, 0});
  o.Set(B::RightUpperArm, {-88, 0, 0});
  o.Set(B::RightLowerArm, {-4, 0, 0});
  o.Set(B::RightHand, {0, 0, 0});
  o.Set(B::LeftUpperArm, {-80, 25, 0});
  o.Set(B::LeftLowerArm, {-40, 0, 0});
  o.Set(B::LeftHand, {0, 0, 0});
}

void Hit(float p, Pose& o) {
  // Half a sine wave: nothing at phase 0, the full recoil at 0.5 and back to rest at 1. The clamp
  // keeps a later phase from swinging the other way.
  const float s = std::sin(glm::pi<float>() * std::clamp(p, 0.0f, 1.0f));
  o.Set(B::Spine, {-18 * s, 0, 0});
  o.Set(B::Chest, {-10 * s, 0, 0});
  o.Set(B::Head, {-20 * s, 0, 0});
  o.Set(B::LeftUpperArm, {0, 0, -25 * s});
  o.Set(B::RightUpperArm, {0, 0, 25 * s});
}

// Falls backward and stays down, since the easing holds at 1 for phases past the end. The zero
// turns straighten joints that a layer below may have bent.
void Dead(float p, Pose& o) {
  const float e = Smooth(p);
  o.Set(B::Hips, {-85 * e, 0, 0});
  o.SetHipsOffset({0, -0.85f * e, -0.3f * e});
  o.Set(B::Spine, {0, 0, 0});
  o.Set(B::Chest, {0, 0, 0});
  o.Set(B::Head, {-10 * e, 0, 0});
  o.Set(B::LeftUpperArm, {-20 * e, 0, -70 * e});
  o.Set(B::RightUpperArm, {-20 * e, 0, 70 * e});
  o.Set(B::LeftLowerArm, {0, 0, 0});
  o.Set(B::RightLowerArm, {0, 0, 0});
  o.Set(B::LeftUpperLeg, {-10 * e, 0, -5 * e});
  o.Set(B::RightUpperLeg, {-10 * e, 0, 5 * e});
  o.Set(B::LeftLowerLeg, {0, 0, 0});
  o.Set(B::RightLowerLeg, {0, 0, 0});
}

struct Entry {
  std::string_view name;
  void (*fn)(float, Pose&);
};
// Both the sampler and the list of names read this table, so a new pose needs only an entry here.
constexpr Entry kPoses[] = {{"Idle", Idle}, {"Run", Run}, {"Climb", Climb}, {"Hang", Hang},
                            {"Fly", Fly},   {"Aim", Aim}, {"Hit", Hit},     {"Dead", Dead}};

}  // namespace

std::string_view HumanBoneName(HumanBone bone) {
  const auto i = static_cast<std::size_t>(bone);
  // A negative value becomes a huge index in the cast, so it too gets the empty name.
  return i < kHumanBoneCount ? kBoneNames[i] : std::string_view();
}

void Pose::Set(HumanBone bone, const glm::vec3& eulerDegrees) { Set(bone, QuatFromEuler(eulerDegrees)); }

void Pose::Set(HumanBone bone, const glm::quat& q) {
  const auto i = static_cast<std::size_t>(bone);
  rotation[i] = glm::normalize(q);
  set.set(i);
}

void Pose::BlendFrom(const Pose& over, float weight) {
  const float w = std::clamp(weight, 0.0f, 1.0f);
  // Leaves before any bone is marked, so a layer of no weight does not claim bones.
  if (w <= 0) return;
  for (std::size_t i = 0; i < kHumanBoneCount; ++i) {
    if (!over.set.test(i)) continue;
    // A bone this pose has not set blends from its rest rotation, the identity.
    rotation[i] = Slerp(set.test(i) ? rotation[i] : glm::quat(1, 0, 0, 0), over.rotation[i], w);
    set.set(i);
  }
  if (over.hasHipsOffset) {
    // A missing offset counts as zero: blending -0.85 at weight 0.5 onto a pose without one gives
    // -0.425.
    hipsOffset = (hasHipsOffset ? hipsOffset : glm::vec3(0)) * (1 - w) + over.hipsOffset * w;
    hasHipsOffset = true;
  }
}

bool SampleProceduralPose(std::string_view name, float phase, Pose& out) {
  for (const Entry& e : kPoses)
    if (e.name == name) {
      e.fn(phase, out);
      return true;
    }
  return false;
}

const std::vector<std::string_view>& ProceduralPoseNames() {
  // Built once, on the first call. The views point at string literals, so they stay valid.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const Entry& e : kPoses) n.push_back(e.name);
    return n;
  }();
  return names;
}

}  // namespace engine
