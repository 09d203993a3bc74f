// Virtual cameras, target groups and the brain: damped following that does not depend on
// the frame rate, the group's centre, and the live camera chosen by an animator's state.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/animation/Animator.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/Damping.h"
#include "engine/camera/VirtualCamera.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::CameraBrain;
using engine::CameraTargetGroup;
using engine::VirtualCamera;
using testing_support::TestWorld;

// Moves its object along a path given as a function of scaled time, every frame.
class Mover : public engine::Component {
 public:
  // Must be set before the first frame, because calling an empty std::function throws
  // std::bad_function_call.
  std::function<glm::vec3(double)> path;

 protected:
  // The place is computed from the time since the start and not added up frame by frame, so runs
  // at different frame rates have the runner at the same spot at the same time.
  void OnFrame() override { transform().SetPosition(path(time().TimeSinceStart())); }
};

// The pointers are borrowed from the TestWorld that made the objects and must not be used after it
// is gone.
struct Rig {
  engine::GameObject* target = nullptr;
  VirtualCamera* camera = nullptr;
  CameraBrain* brain = nullptr;
};

// Builds a runner on the path, a virtual camera that follows and looks at it, and a brain on a
// separate main camera. One damping time serves all three body axes and another both aim
// directions, so a test has just two numbers to reason about.
Rig MakeRig(TestWorld& w, std::function<glm::vec3(double)> path, float bodyDamping, float aimDamping) {
  Rig r;
  r.target = &w.CreateObject("Runner");
  auto& mover = r.target->AddComponent<Mover>();
  mover.path = std::move(path);
  // Puts the runner at the start of its path before any frame runs, so the camera's first
  // placement has the right target.
  r.target->transform().SetPosition(mover.path(0));
  auto& cam = w.CreateObject("Virtual camera");
  r.camera = &cam.AddComponent<VirtualCamera>();
  auto& body = cam.AddComponent<engine::VirtualCameraBody>();
  body.SetFollowOffset({7.5f, 9, -50});
  body.SetXDamping(bodyDamping);
  body.SetYDamping(bodyDamping);
  body.SetZDamping(bodyDamping);
  auto& aim = cam.AddComponent<engine::VirtualCameraAim>();
  aim.SetTrackedObjectOffset({0, 1.5f, 0});
  aim.SetHorizontalDamping(aimDamping);
  aim.SetVerticalDamping(aimDamping);
  r.camera->SetFollow(r.target);
  r.camera->SetLookAt(r.target);
  r.brain = &w.CreateObject("Main camera").AddComponent<CameraBrain>();
  // A single instruction leaves the brain one camera to choose, so its placement is that of this
  // camera.
  r.brain->SetInstructions({{"", r.camera}});
  return r;
}

struct Sample {
  glm::vec3 position, forward;
};

// The brain's placement at the given times (multiples of 1/30 s), run at `fps`.
std::vector<Sample> RunAt(int fps, const std::function<glm::vec3(double)>& path, float bodyDamping, float aimDamping,
                          const std::vector<int>& at30) {
  TestWorld w;
  Rig r = MakeRig(w, path, bodyDamping, aimDamping);
  w.Frame(0);  // both runs snap onto the start at time 0
  std::vector<Sample> out;
  int frame = 0;
  // The frame count carries on from one tick to the next, so the ticks must be in rising order.
  // Tick 15 means 15 frames at 30 fps and 60 at 120 fps, half a second either way. The rate should
  // be a multiple of 30, or the integer division would round the time down.
  for (int tick : at30) {
    for (; frame < tick * fps / 30; ++frame) w.Frame(1.0 / fps);
    out.push_back({r.brain->transform().Position(), r.brain->transform().Forward()});
  }
  return out;
}

glm::vec3 Curve(double t) {
  // A runner speeding along z, weaving sideways and climbing now and then.
  const float s = static_cast<float>(t);
  // Starts at the origin. Speed along z is 12 + 4s, so it doubles from 12 to 24 over three seconds
  // and the camera never gets a steady target to settle behind.
  return {4 * std::sin(1.7f * s), 3 * std::sin(0.9f * s) + 0.5f * s, 12 * s + 2 * s * s};
}

TEST(VirtualCameraDamping, FollowsTheSamePathAtThirtyAndAtOneHundredTwentyFramesASecond) {
  const std::vector<int> ticks = {6, 15, 30, 45, 60, 75, 90};  // 0.2 s to 3 s
  const auto slow = RunAt(30, Curve, 1.0f, 0.5f, ticks);
  const auto fast = RunAt(120, Curve, 1.0f, 0.5f, ticks);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double t = ticks[i] / 30.0;
    // Both runs are compared at equal times, with room for a small error from sampling the curve
    // in coarser steps.
    EXPECT_LT(glm::length(slow[i].position - fast[i].position), 0.05f) << "at " << t << " s";
    EXPECT_GT(glm::dot(slow[i].forward, fast[i].forward), std::cos(glm::radians(0.25f))) << "at " << t << " s";
    // And the damping is really at work: the camera lags well behind the rigid placement.
    EXPECT_GT(glm::length(slow[i].position - (Curve(t) + glm::vec3(7.5f, 9, -50))), 1.0f) << "at " << t << " s";
  }
}

TEST(VirtualCameraDamping, LeavesOnePercentOfAJumpAfterOneDampingTimeAtAnyFrameRate) {
  for (int fps : {30, 60, 120}) {
    TestWorld w;
    Rig r = MakeRig(
        w, [](double) { return glm::vec3(0); }, 0.8f, 0.5f);
    // Otherwise the mover would put the runner back at the origin on the next frame and undo the
    // jump made below.
    r.target->GetComponent<Mover>()->SetEnabled(false);
    // Half a second for the camera to take its place at the offset, which the assertion confirms
    // before the jump.
    w.Frames(fps / 2, 1.0 / fps);
    ASSERT_NEAR(r.camera->transform().Position().x, 7.5f, 1e-4f);
    r.target->transform().SetPosition({10, 0, 0});
    // One damping time of 0.8 s is 24, 48 or 96 frames. Rounding keeps a product that falls just
    // short of a whole number from losing a frame. The jump of 10 moves the camera's goal from 7.5
    // to 17.5, and one percent of it, 0.1, should be left.
    w.Frames(static_cast<int>(std::lround(0.8 * fps)), 1.0 / fps);
    // The jump is spread over the first of those frames, so the rates differ by about a
    // frame's worth of the decay.
    EXPECT_NEAR(r.camera->transform().Position().x, 17.5f - 0.1f, 0.1f) << fps << " frames a second";
  }
}

TEST(VirtualCameraDamping, ZeroDampingFollowsRigidlyAndAFirstUpdateSnaps) {
  TestWorld w;
  Rig r = MakeRig(
      w, [](double t) { return glm::vec3(0, 0, 10 * t); }, 0, 0);
  w.Frames(10);
  // Read after the last frame, so the camera must match the runner's place in that same frame. A
  // camera updated before the runner moved would trail by a frame's travel and fail.
  const glm::vec3 runner = r.target->transform().Position();
  EXPECT_NEAR(glm::length(r.brain->transform().Position() - (runner + glm::vec3(7.5f, 9, -50))), 0, 1e-4f);
  // Looking at the runner's aim point: forward is the direction to it.
  const glm::vec3 toAim = glm::normalize(runner + glm::vec3(0, 1.5f, 0) - r.brain->transform().Position());
  EXPECT_GT(glm::dot(r.brain->transform().Forward(), toAim), 0.9999f);
}

TEST(DampTowards, HandlesStillTimeAndAnglesAcrossTheWrap) {
  // The arguments are the value, the old target, the new target, the damping time and the time
  // passed. What shrinks is the gap to the target: 2 - 0 is carried over to 5 and gives 7 when no
  // time passes, and is gone at once with zero damping. In the third case a gap of 10 shrinks to
  // 0.1 after one full damping time, giving 9.9.
  EXPECT_FLOAT_EQ(engine::DampTowards(2, 0, 5, 1, 0), 7);  // no time: keeps its distance
  EXPECT_FLOAT_EQ(engine::DampTowards(2, 0, 5, 0, 0.1f), 5);
  EXPECT_NEAR(engine::DampTowards(0, 10, 10, 1, 1), 9.9f, 1e-4f);
  // From 170 toward -170 goes up through 180, not down through 0.
  const float a = engine::DeltaAngle(170, engine::DampAngleTowards(170, -170, -170, 1, 0.5f));
  // The short way is 20 degrees, so a turn strictly between 0 and 20 has set off in the right
  // direction and has neither arrived nor overshot.
  EXPECT_GT(a, 0.0f);
  EXPECT_LT(a, 20.0f);
  // The signed short way from the first angle to the second: 10 - 350 is -340, which is the same
  // turn as +20.
  EXPECT_FLOAT_EQ(engine::DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(engine::DeltaAngle(10, 350), -20);
}

TEST(CameraTargetGroup, StandsAtTheWeightedCentreOfItsLivingMembers) {
  TestWorld w;
  auto& group = w.CreateObject("Group").AddComponent<CameraTargetGroup>();
  group.transform().SetPosition({1, 2, 3});
  // Without members the group answers with its own transform and a radius of 0, so a camera
  // following it still has a place to go.
  EXPECT_TRUE(group.IsEmpty());
  EXPECT_EQ(group.Position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(group.Radius(), 0.0f);

  auto& a = w.CreateObject("A");
  auto& b = w.CreateObject("B");
  auto& c = w.CreateObject("C");
  a.transform().SetPosition({0, 0, 0});
  b.transform().SetPosition({12, 0, 0});
  c.transform().SetPosition({0, 100, 0});
  // The numbers are the member's weight and the radius to keep around it.
  group.AddMember(a.transform(), 1, 15);
  group.AddMember(b.transform(), 3, 1);
  group.AddMember(c.transform(), 0, 1);  // weighs nothing
  group.AddMember(a.transform(), 5, 1);  // already a member
  EXPECT_EQ(group.Members().size(), 3u);
  // (1 * 0 + 3 * 12) / 4 = 9. Had the second entry for A replaced its weight with 5, the centre
  // would be 36 / 8 = 4.5.
  EXPECT_EQ(group.Position(), glm::vec3(9, 0, 0));
  // The radius is the largest of distance plus member radius: 9 + 15 for A against 3 + 1 for B. C
  // stands over 100 away, so a weight of 0 must keep it out of the radius as well as the centre.
  EXPECT_FLOAT_EQ(group.Radius(), 24.0f);  // A stands 9 away and needs 15 around it

  // No call takes B out of the group; it must stop counting because it was destroyed. A is then
  // the only member with any weight.
  w.Destroy(b);
  w.Frame();
  EXPECT_EQ(group.Position(), glm::vec3(0, 0, 0));

  // Back to its own transform, which is still (1, 2, 3) after the centres worked out above.
  group.SetMembers({});
  EXPECT_EQ(group.Position(), glm::vec3(1, 2, 3));
  EXPECT_TRUE(group.Members().empty());
}

TEST(CameraTargetGroup, IsWhatAVirtualCameraFollowsAndLooksAt) {
  TestWorld w;
  auto& group = w.CreateObject("Group").AddComponent<CameraTargetGroup>();
  auto& a = w.CreateObject("A");
  a.transform().SetPosition({0, 4, 20});
  group.AddMember(a.transform(), 1, 15);
  auto& cam = w.CreateObject("Camera");
  auto& vcam = cam.AddComponent<VirtualCamera>();
  cam.AddComponent<engine::VirtualCameraBody>().SetFollowOffset({0, 0, -10});
  cam.AddComponent<engine::VirtualCameraAim>();
  vcam.SetFollow(&group.gameObject());
  vcam.SetLookAt(&group.gameObject());
  // Updates the camera directly, with no brain or world frame. A first update snaps, so the exact
  // place can be expected whatever the damping: (0, 4, 20) plus the offset of -10 along z.
  vcam.UpdateCamera(0.02f);
  EXPECT_EQ(cam.transform().Position(), glm::vec3(0, 4, 10));
  EXPECT_NEAR(glm::dot(cam.transform().Forward(), glm::vec3(0, 0, 1)), 1, 1e-5f);
}

// --- The brain ------------------------------------------------------------------------------

std::shared_ptr<engine::AnimatorController> SwitchingController() {
  auto c = std::make_shared<engine::AnimatorController>();
  engine::AnimatorLayer layer;
  layer.name = "Base";
  // Each name gets a trigger, a state and a transition to that state. The transitions name no
  // source state, so a trigger works from whichever state is current.
  for (const char* s : {"Picking", "Following", "Vertical"}) {
    c->parameters.push_back({s, engine::AnimatorParameterType::Trigger, 0, false});
    layer.states.push_back({s, "", 1, true, 1, ""});
    engine::AnimatorTransition t;
    t.to = s;
    t.conditions = {{s, engine::AnimatorConditionMode::If, 0}};
    // The animator switches without a fade of its own, so any blend seen in the tests is the
    // brain's.
    t.duration = 0;
    // Lets a trigger fire again in its own state, which is how a test shows that re-entering the
    // live state starts no new blend.
    t.canTransitionToSelf = true;
    layer.transitions.push_back(t);
  }
  c->layers.push_back(layer);
  return c;
}

// Three cameras at fixed places, and a brain that picks among them by animator state. The
// priorities disagree with the states on purpose of the checks: the controller starts in Picking,
// while Following has the highest priority, so the live camera tells which rule decided.
struct BrainWorld : ::testing::Test {
  TestWorld w;
  engine::Animator* animator = nullptr;
  CameraBrain* brain = nullptr;
  VirtualCamera* picking = nullptr;
  VirtualCamera* following = nullptr;
  VirtualCamera* vertical = nullptr;

  // Gets no body, aim or target, so the camera stays where it is put and the brain's position can
  // be compared with exact numbers.
  VirtualCamera* Fixed(const char* name, glm::vec3 position, std::int32_t priority) {
    auto& o = w.CreateObject(name);
    o.transform().SetPosition(position);
    auto& c = o.AddComponent<VirtualCamera>();
    c.SetPriority(priority);
    return &c;
  }

  BrainWorld() {
    picking = Fixed("Picking", {0, 0, 0}, 10);
    following = Fixed("Following", {10, 0, 0}, 20);
    vertical = Fixed("Vertical", {0, 10, 0}, 5);
    auto& main = w.CreateObject("Main camera");
    // Kept inactive while it is put together, so the animator and the brain first run with their
    // controller, instructions and blend time in place.
    main.SetActive(false);
    animator = &main.AddComponent<engine::Animator>();
    animator->SetController(SwitchingController());
    brain = &main.AddComponent<CameraBrain>();
    brain->SetAnimator(animator);
    brain->SetInstructions({{"Picking", picking}, {"Following", following}, {"Vertical", vertical}});
    brain->SetDefaultBlend(0.4f);
    main.SetActive(true);
  }
  glm::vec3 At() const { return brain->transform().Position(); }
};

TEST_F(BrainWorld, MakesTheCameraOfTheAnimatorsStateLiveWithAShortBlend) {
  w.Frame();
  EXPECT_EQ(brain->LiveCamera(), picking);  // the default state, taken at once
  EXPECT_EQ(At(), glm::vec3(0, 0, 0));

  animator->SetTrigger("Following");
  // Gives the trigger time to change the state and the brain time to notice and begin blending.
  w.Frames(2);
  EXPECT_EQ(brain->LiveCamera(), following);
  EXPECT_TRUE(brain->IsBlending());
  w.RunFor(0.2);  // about half way: the ease in and out is symmetric
  EXPECT_GT(At().x, 3.0f);
  EXPECT_LT(At().x, 7.0f);
  // Together with the 0.2 s before, this passes the 0.4 s blend, so the position must be exactly
  // that of the new camera.
  w.RunFor(0.25);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(At(), glm::vec3(10, 0, 0));

  // Firing the trigger of the live state again changes nothing.
  animator->SetTrigger("Following");
  w.Frames(2);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(At(), glm::vec3(10, 0, 0));
}

TEST_F(BrainWorld, AChangeDuringABlendGoesOnFromWhereTheBlendWas) {
  w.Frame();
  animator->SetTrigger("Following");
  w.RunFor(0.2);
  // Part of the way between the cameras at x = 0 and x = 10. A new blend starting from either
  // camera's own place would jump by several units, far over the 0.5 allowed below.
  const glm::vec3 before = At();
  animator->SetTrigger("Vertical");
  w.Frames(2);
  EXPECT_EQ(brain->LiveCamera(), vertical);
  EXPECT_LT(glm::length(At() - before), 0.5f);  // no jump
  w.RunFor(0.5);
  EXPECT_EQ(At(), glm::vec3(0, 10, 0));
}

TEST_F(BrainWorld, WithoutAnimatorOrBlendTheHighestPriorityCutsIn) {
  // With no state to go by, priority decides: Following has 20, Picking 10 and Vertical 5.
  brain->SetAnimator(nullptr);
  // A blend time of 0 is a cut, so one frame is enough to reach the new camera's exact place.
  brain->SetDefaultBlend(0);
  w.Frame();
  EXPECT_EQ(brain->LiveCamera(), following);
  // An inactive camera drops out of the choice, and the next highest priority takes over on the
  // following frame.
  following->gameObject().SetActive(false);
  w.Frame();
  EXPECT_EQ(brain->LiveCamera(), picking);
  EXPECT_EQ(At(), glm::vec3(0, 0, 0));
  EXPECT_FALSE(brain->IsBlending());
}

}  // namespace
