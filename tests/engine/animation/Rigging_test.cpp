/*
 * Checks the constraints that adjust a character's bones after its animation: two-bone arms that
 * reach for a target and aims that turn a bone toward a point. A fixture builds the bone rig, a
 * rig builder on the root and a child object that holds the constraints. Each test adds
 * constraints, runs frames and measures bone positions and directions in the world. Weights and
 * limits take effect on the next frame, but a changed target or source needs a rebuild first. The
 * last test covers the bone rig itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/animation/CharacterRig.h"
#include "engine/animation/Rigging.h"
#include "engine/core/MathUtil.h"
#include "tests/support/TestWorld.h"

using engine::HumanBone;
using engine::MultiAimConstraint;
using engine::TwoBoneIKConstraint;
using testing_support::TestWorld;

namespace {

// Declaration order matters, since each member uses the ones above it. The constraints hang under
// `rig`, so hiding that one object switches them all off together.
struct Body {
  TestWorld world;
  engine::GameObject& root = world.CreateObject("Character");
  engine::CharacterBones bones = engine::BuildCharacterRig(root);
  engine::RigBuilder& builder = root.AddComponent<engine::RigBuilder>();
  engine::GameObject& rig = world.CreateObject("Rig", &root.transform());

  // The point has no parent, so it stays where it was put in the world while the character's bones
  // move.
  engine::Transform& Point(const char* name, const glm::vec3& at) {
    auto& g = world.CreateObject(name);
    g.transform().SetPosition(at);
    return g.transform();
  }
  TwoBoneIKConstraint& ArmIK(bool right, engine::Transform& target) {
    auto& ik = world.CreateObject(right ? "RightHandIK" : "LeftHandIK", &rig.transform()).AddComponent<TwoBoneIKConstraint>();
    ik.SetBones(bones[right ? HumanBone::RightUpperArm : HumanBone::LeftUpperArm],
                bones[right ? HumanBone::RightLowerArm : HumanBone::LeftLowerArm],
                bones[right ? HumanBone::RightHand : HumanBone::LeftHand]);
    ik.SetTarget(&target);
    return ik;
  }
  MultiAimConstraint& Aim(HumanBone bone, engine::Transform& target, float weight) {
    auto& aim = world.CreateObject("Aim", &rig.transform()).AddComponent<MultiAimConstraint>();
    aim.SetConstrainedObject(&bones[bone]);
    aim.AddSource(target);
    aim.SetWeight(weight);
    return aim;
  }
  float Distance(HumanBone b, const engine::Transform& t) const { return glm::length(bones[b].Position() - t.Position()); }
};

float DegreesOff(const engine::Transform& bone, const glm::vec3& point) {
  const glm::vec3 dir = glm::normalize(point - bone.Position());
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp keeps a perfect aim at 0 degrees.
  return glm::degrees(std::acos(std::clamp(glm::dot(bone.Forward(), dir), -1.0f, 1.0f)));
}

}  // namespace

TEST(TwoBoneIK, PutsTheTipOnAReachableTargetAtAnyWeight) {
  Body b;
  const glm::vec3 shoulder = b.bones[HumanBone::RightUpperArm].Position();
  // Measured before the first frame, on the rig as built. With no animator in this test, that is
  // the pose each solve starts from.
  const glm::vec3 restTip = b.bones[HumanBone::RightHand].Position();
  auto& target = b.Point("Grip", {0.3f, 1.3f, 0.35f});
  target.SetRotation(engine::QuatFromEuler({0, 40, 90}));
  auto& ik = b.ArmIK(true, target);
  const float upper = glm::length(b.bones[HumanBone::RightLowerArm].Position() - shoulder);
  const float lower = glm::length(restTip - b.bones[HumanBone::RightLowerArm].Position());

  // Returning to 1 at the end shows that the lower weights leave nothing behind, and leaves full
  // weight for the rotation check after the loop.
  for (float w : {1.0f, 0.5f, 0.0f, 1.0f}) {
    ik.SetWeight(w);
    b.world.Frame();
    // A partial weight puts the hand on the straight line between its rest place and the target:
    // at 0.5, exactly midway.
    const glm::vec3 goal = glm::mix(restTip, target.Position(), w);
    EXPECT_LT(glm::length(b.bones[HumanBone::RightHand].Position() - goal), 1e-4f) << "weight " << w;
    // The bones keep their lengths; the shoulder stays put.
    EXPECT_NEAR(glm::length(b.bones[HumanBone::RightLowerArm].Position() - shoulder), upper, 1e-5f);
    EXPECT_NEAR(glm::length(b.bones[HumanBone::RightHand].Position() - b.bones[HumanBone::RightLowerArm].Position()), lower, 1e-5f);
    EXPECT_LT(glm::length(b.bones[HumanBone::RightUpperArm].Position() - shoulder), 1e-6f);
  }
  EXPECT_LT(engine::Angle(b.bones[HumanBone::RightHand].Rotation(), target.Rotation()), 0.05f)
      << "the hand takes the grip's rotation";
}

TEST(TwoBoneIK, StretchesTowardAnUnreachableTargetAndStopsAtItsReach) {
  Body b;
  const glm::vec3 shoulder = b.bones[HumanBone::RightUpperArm].Position();
  // The distance from shoulder to hand in the built pose serves as the arm's full reach.
  const float reach = glm::length(b.bones[HumanBone::RightHand].Position() - shoulder);
  // About 2.1 units from the shoulder, well out of the arm's reach.
  auto& far = b.Point("Far", shoulder + glm::vec3(0.6f, 0.2f, 2.0f));
  b.ArmIK(true, far);
  b.world.Frame();
  const glm::vec3 tip = b.bones[HumanBone::RightHand].Position();
  EXPECT_NEAR(glm::length(tip - shoulder), reach, 1e-4f);
  // The hand stops short but must still lie on the line from the shoulder to the target.
  EXPECT_GT(glm::dot(glm::normalize(tip - shoulder), glm::normalize(far.Position() - shoulder)), 0.99999f);
}

TEST(TwoBoneIK, BendsTowardTheHintAndTakesANewTargetOnlyAfterARebuild) {
  Body b;
  auto& a = b.Point("A", {0.3f, 1.3f, 0.3f});
  auto& other = b.Point("B", {0.1f, 1.2f, 0.3f});
  auto& hint = b.Point("Elbow", {0.8f, 1.3f, -0.2f});
  auto& ik = b.ArmIK(true, a);
  ik.SetHint(&hint);
  b.world.Frame();
  EXPECT_LT(b.Distance(HumanBone::RightHand, a), 1e-4f);
  // The elbow leaves the shoulder-to-hand line on the hint's side.
  const glm::vec3 s = b.bones[HumanBone::RightUpperArm].Position();
  const glm::vec3 n = glm::normalize(b.bones[HumanBone::RightHand].Position() - s);
  // Takes away the part of the offset that runs along the shoulder-to-hand line and keeps the
  // sideways part. With the line along Z, an offset of (1, 0, 2) becomes (1, 0, 0).
  auto off = [&](const glm::vec3& p) { return (p - s) - n * glm::dot(p - s, n); };
  EXPECT_GT(glm::dot(glm::normalize(off(b.bones[HumanBone::RightLowerArm].Position())), glm::normalize(off(hint.Position()))),
            0.999f);

  ik.SetTarget(&other);
  // The setter stores the new target at once, but the solver keeps the one it was bound to until
  // the builder runs again.
  EXPECT_EQ(ik.Target(), &other);
  b.world.Frame();
  EXPECT_LT(b.Distance(HumanBone::RightHand, a), 1e-4f) << "still bound to the old target";
  b.builder.Build();
  b.world.Frame();
  EXPECT_LT(b.Distance(HumanBone::RightHand, other), 1e-4f);
}

TEST(MultiAim, TurnsTheBoneTowardItsSourcesByItsWeight) {
  Body b;
  engine::Transform& head = b.bones[HumanBone::Head];
  auto& point = b.Point("AimPoint", head.Position() + glm::vec3(1, 0, 1));  // 45 degrees to the right
  auto& aim = b.Aim(HumanBone::Head, point, 1);
  struct Case {
    float weight, limit, expectedOff;
  };
  // The point starts 45 degrees off. Half weight removes half of that and leaves 22.5; a limit of
  // 10 lets the bone turn only 10 and leaves 35. The half-weight case comes twice to show that the
  // cases in between leave no trace.
  for (const Case& c : {Case{1, 180, 0}, Case{0.5f, 180, 22.5f}, Case{0, 180, 45}, Case{1, 10, 35}, Case{0.5f, 180, 22.5f}}) {
    aim.SetWeight(c.weight);
    aim.SetLimit(c.limit);
    b.world.Frame();  // evaluated again from the rest pose every frame: no drift
    EXPECT_NEAR(DegreesOff(head, point.Position()), c.expectedOff, 0.01f) << "weight " << c.weight << " limit " << c.limit;
  }

  // Several sources: their weighted directions.
  aim.SetLimit(180);
  aim.SetWeight(1);
  auto& left = b.Point("Left", head.Position() + glm::vec3(-1, 0, 1));
  aim.AddSource(left, 1);
  // The second source was added after the constraint was bound, so it counts only once the rig is
  // rebuilt.
  b.builder.Build();
  b.world.Frame();
  // Two equal sources, 45 degrees to the right and to the left, cancel sideways and leave the head
  // looking straight ahead.
  EXPECT_GT(glm::dot(head.Forward(), glm::vec3(0, 0, 1)), 0.99999f);

  aim.SetWeight(1.7f);
  EXPECT_EQ(aim.Weight(), 1.0f);
  aim.SetWeight(-2);
  EXPECT_EQ(aim.Weight(), 0.0f);
  // NaN must not be kept as a weight, since it would spread into the bone's rotation.
  aim.SetWeight(std::nanf(""));
  EXPECT_EQ(aim.Weight(), 0.0f);
}

TEST(Rig, AimsSpineAndHeadAndPutsTheHandsOnTheGunOverTheAnimation) {
  Body b;
  // The gun rides on the chest; its grips are where the hands belong.
  auto& gun = b.world.CreateObject("Gun", &b.bones[HumanBone::Chest]);
  gun.transform().SetLocalPosition({0.05f, 0.05f, 0.28f});
  auto& grip = b.world.CreateObject("FirstHandTarget", &gun.transform());
  grip.transform().SetLocalPosition({0, -0.05f, -0.08f});
  auto& support = b.world.CreateObject("SecondHandTarget", &gun.transform());
  support.transform().SetLocalPosition({0, -0.02f, 0.12f});

  auto& aimPoint = b.Point("AimPoint", {3, 2.2f, 6});
  // Turning the spine carries the chest, the gun and its grips along, so the hands can meet the
  // grips only if they are solved after it. The aims are therefore created before the arms.
  auto& spineAim = b.Aim(HumanBone::Spine, aimPoint, 0.4f);
  b.Aim(HumanBone::Head, aimPoint, 1);
  b.ArmIK(true, grip.transform());
  auto& leftIK = b.ArmIK(false, support.transform());
  (void)spineAim;

  // Running underneath, with the aim layer up.
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->layers.resize(2);
  // The empty last field means no speed parameter, so the states run at their own rate of 1.
  controller->layers[0].states = {{"Run", "Run", 0.7f, true, 1, ""}};
  controller->layers[1].states = {{"Aim", "Aim", 1, true, 1, ""}};
  auto& animator = b.root.AddComponent<engine::Animator>();
  animator.SetController(controller);
  animator.SetLayerWeight(1, 1);

  const float offBefore = DegreesOff(b.bones[HumanBone::Spine], aimPoint.Position());
  // Checked on every frame because the run keeps moving the body; hands that trailed the gun by
  // one frame would miss the tight limit.
  for (int frame = 0; frame < 20; ++frame) {
    b.world.Frame();
    ASSERT_LT(b.Distance(HumanBone::RightHand, grip.transform()), 1e-4f) << "frame " << frame;
    ASSERT_LT(b.Distance(HumanBone::LeftHand, support.transform()), 1e-4f) << "frame " << frame;
    ASSERT_LT(DegreesOff(b.bones[HumanBone::Head], aimPoint.Position()), 0.05f) << "frame " << frame;
  }
  const float offAfter = DegreesOff(b.bones[HumanBone::Spine], aimPoint.Position());
  EXPECT_LT(offAfter, offBefore * 0.9f) << "the spine turns part of the way";
  // A weight of 0.4 must leave the spine visibly short of the aim; an angle near 0 would mean the
  // weight was ignored.
  EXPECT_GT(offAfter, 1.0f);

  // A hidden rig object's constraints stand aside; the animation shows through.
  b.rig.SetActive(false);
  b.world.Frame();
  EXPECT_GT(b.Distance(HumanBone::LeftHand, support.transform()), 0.02f);
  b.rig.SetActive(true);
  // Only the left arm lets go: the right hand has to be back on its grip, which also shows that
  // the rig works again after being hidden.
  leftIK.SetWeight(0);
  b.world.Frame();
  EXPECT_GT(b.Distance(HumanBone::LeftHand, support.transform()), 0.02f);
  EXPECT_LT(b.Distance(HumanBone::RightHand, grip.transform()), 1e-4f);
}

TEST(CharacterRig, BuildsNamedBonesWithPrimitives) {
  TestWorld world;
  auto& root = world.CreateObject("Character");
  const engine::CharacterBones bones = engine::BuildCharacterRig(root);
  for (std::size_t i = 0; i < engine::kHumanBoneCount; ++i) {
    // The bone enum counts up from 0, so the loop index serves as the bone.
    const auto bone = static_cast<HumanBone>(i);
    ASSERT_NE(bones.bones[i], nullptr);
    EXPECT_EQ(bones[bone].gameObject().Name(), engine::HumanBoneName(bone));
    EXPECT_TRUE(bones[bone].IsChildOf(root.transform()));
    EXPECT_NE(bones[bone].gameObject().GetComponent<engine::RigPrimitive>(), nullptr);
  }
  EXPECT_NEAR(bones[HumanBone::LeftFoot].Position().y, 0.05f, 1e-5f) << "standing on the root";
  EXPECT_LT(bones[HumanBone::LeftHand].Position().x, 0) << "left is -X for a character facing +Z";
  // A second rig under the same root is refused, since it would give the character two bones of
  // each name.
  EXPECT_THROW(engine::BuildCharacterRig(root), std::logic_error);
}
