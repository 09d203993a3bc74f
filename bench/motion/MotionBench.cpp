// The cost of moving and posing characters.
// Prints:
//   BENCH motion-splines evaluate_ns_per_call=... follower_ns_per_step=...
//   BENCH motion-animation character_ns_per_frame=... empty_frame_ns=...
// A character is a built rig with an animator (run, aim layer) and a rig builder with two aim
// and two IK constraints, the way a player or an enemy holds its gun.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/CharacterRig.h"
#include "engine/animation/Rigging.h"
#include "engine/core/Log.h"
#include "bench/support/FrameTiming.h"
#include "engine/core/World.h"
#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"

namespace {

using Clock = std::chrono::steady_clock;


// The world holds the spline, so the returned reference is good only while that world lives. x
// runs 0, 2, 4, 1, 3 and repeats while z climbs by 4 to 36, so the path keeps bending instead of
// being a straight line.
engine::Spline& MakePath(engine::World& world) {
  auto& s = world.CreateObject("Path").AddComponent<engine::Spline>();
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 10; ++i) pts.push_back({static_cast<float>((i * 7) % 5), 0, static_cast<float>(i * 4)});
  s.SetPoints(pts);
  return s;
}

}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);

  // --- Splines ---
  double evalNs, followerNs;
  {
    engine::World world;
    engine::Spline& s = MakePath(world);
    constexpr int kCalls = 200000;
    glm::vec3 sink(0);
    const auto t0 = Clock::now();
    // The multiplier scatters the parameter over [0, 1), so neighbouring calls land far apart: i =
    // 1 gives 7919 / 10007, about 0.79, and i = 2 gives 5831 / 10007, about 0.58. The largest
    // product, 199999 * 7919, is about 1.58e9 and still fits a 32-bit int; a larger kCalls could
    // overflow it.
    for (int i = 0; i < kCalls; ++i) sink += s.EvaluatePosition(static_cast<double>((i * 7919) % 10007) / 10007.0);
    evalNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kCalls;
    // Reading the sum makes the results count, so the optimiser can't drop the loop being timed.
    if (sink.x == 12345.0f) std::puts("");

    constexpr int kFollowers = 200;
    for (int i = 0; i < kFollowers; ++i) {
      auto& f = world.CreateObject("Runner").AddComponent<engine::SplineFollower>();
      f.SetSpline(&s);
      f.SetFollowSpeed(0.01f);  // stays on the path for the whole run
    }
    // One step ahead of the samples, so work done only on the first step stays out of the median.
    world.Step(0.02);
    const double empty = [] {
      engine::World w;
      w.Step(0.02);
      return bench::MedianFrameNs(w, 200);
    }();
    // The empty world's frame is taken off before sharing out the rest: 50000 ns with followers
    // and 2000 ns without would give 48000 / 200 = 240 ns each.
    followerNs = (bench::MedianFrameNs(world, 200) - empty) / kFollowers;
  }
  std::printf("BENCH motion-splines evaluate_ns_per_call=%.1f follower_ns_per_step=%.1f\n", evalNs, followerNs);

  // --- Characters ---
  double characterNs, emptyNs;
  {
    engine::World empty;
    empty.Step(0.02);
    emptyNs = bench::MedianFrameNs(empty, 200);

    auto controller = std::make_shared<engine::AnimatorController>();
    // Both layers must exist before they are indexed below.
    controller->layers.resize(2);
    controller->layers[0].states = {{"Run", "Run", 0.7f, true, 1, ""}};
    controller->layers[1].states = {{"Aim", "Aim", 1, true, 1, ""}};

    engine::World world;
    constexpr int kCharacters = 20;
    auto& aimPoint = world.CreateObject("AimPoint");
    aimPoint.transform().SetPosition({2, 2, 8});
    for (int i = 0; i < kCharacters; ++i) {
      auto& root = world.CreateObject("Character");
      root.transform().SetPosition({static_cast<float>(i), 0, 0});
      const engine::CharacterBones b = engine::BuildCharacterRig(root);
      root.AddComponent<engine::RigBuilder>();
      // The gun hangs from the chest bone and carries both hand targets as children, so the IK
      // goals move with the animated body.
      auto& gun = world.CreateObject("Gun", &b[engine::HumanBone::Chest]);
      gun.transform().SetLocalPosition({0.05f, 0.05f, 0.28f});
      auto& grip = world.CreateObject("Grip", &gun.transform());
      auto& support = world.CreateObject("Support", &gun.transform());
      support.transform().SetLocalPosition({0, 0, 0.12f});
      auto& rig = world.CreateObject("Rig", &root.transform());
      for (auto bone : {engine::HumanBone::Spine, engine::HumanBone::Head}) {
        auto& aim = world.CreateObject("Aim", &rig.transform()).AddComponent<engine::MultiAimConstraint>();
        aim.SetConstrainedObject(&b[bone]);
        aim.AddSource(aimPoint.transform());
      }
      auto& right = world.CreateObject("RightIK", &rig.transform()).AddComponent<engine::TwoBoneIKConstraint>();
      right.SetBones(b[engine::HumanBone::RightUpperArm], b[engine::HumanBone::RightLowerArm], b[engine::HumanBone::RightHand]);
      right.SetTarget(&grip.transform());
      auto& left = world.CreateObject("LeftIK", &rig.transform()).AddComponent<engine::TwoBoneIKConstraint>();
      left.SetBones(b[engine::HumanBone::LeftUpperArm], b[engine::HumanBone::LeftLowerArm], b[engine::HumanBone::LeftHand]);
      left.SetTarget(&support.transform());
      auto& animator = root.AddComponent<engine::Animator>();
      animator.SetController(controller);
      // Index 1 is the controller's second layer, the one holding the aim state.
      animator.SetLayerWeight(1, 1);
    }
    world.Step(0.02);
    // A character's share takes in its gun, targets and constraints as well as its animator. The
    // baseline's 200 frames against 300 here do no harm, as both figures are medians per frame.
    characterNs = (bench::MedianFrameNs(world, 300) - emptyNs) / kCharacters;
  }
  std::printf("BENCH motion-animation character_ns_per_frame=%.0f empty_frame_ns=%.0f\n", characterNs, emptyNs);
  return 0;
}
