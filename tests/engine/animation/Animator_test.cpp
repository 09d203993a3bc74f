/*
 * Runs a small character in a world, frame by frame, and checks how its state machines, layer
 * weights and parameters turn into bone poses. One helper builds a three-layer controller and a
 * fixture puts it on a freshly built bone rig. The tests set parameters, advance the world and
 * read states or bone rotations back; a parameter moves a machine only when a frame runs, so those
 * checks follow a frame. Later tests load a controller from plain data, copy a character, sample
 * the procedural poses directly and change the controller from inside a state event.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/Animator.h"
#include "engine/animation/CharacterRig.h"
#include "engine/core/MathUtil.h"
#include "tests/support/TestWorld.h"

using engine::Animator;
using engine::AnimatorConditionMode;
using engine::AnimatorController;
using engine::AnimatorLayer;
using engine::AnimatorParameterType;
using engine::HumanBone;
using testing_support::TestWorld;

namespace {

// Builds a transition with a single condition. An empty `from` means any state, which is how the
// ladder, reset, aim, hit and death moves are written. The default blend of 0.1 is long enough for
// a test to catch a layer in transition one frame after the switch.
engine::AnimatorTransition When(std::string from, std::string to, std::string parameter,
                                AnimatorConditionMode mode = AnimatorConditionMode::If, float duration = 0.1f) {
  engine::AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  // If and IfNot test only whether a bool or trigger is set, so the number stored beside the mode
  // stays 0.
  t.conditions.push_back({std::move(parameter), mode, 0});
  t.duration = duration;
  return t;
}

// Builds a state whose playback rate follows MotionSpeed, so setting that one parameter to 0
// freezes each layer made from these states. An empty pose name gives a state with nothing to
// play.
engine::AnimatorState State(std::string name, std::string pose, float length = 1, bool loop = true) {
  engine::AnimatorState s;
  s.name = std::move(name);
  s.pose = std::move(pose);
  s.length = length;
  s.loop = loop;
  s.speedParameter = "MotionSpeed";
  return s;
}

// A character controller the way a character template authors one: a base layer of body
// poses, an aiming layer (1) and a hit-and-death layer (2).
std::shared_ptr<AnimatorController> CharacterController() {
  auto c = std::make_shared<AnimatorController>();
  c->name = "Character";
  // Each entry is name, type, number default and bool default. MotionSpeed starts at 1 because the
  // states scale their time by it; with 0 the character would stand frozen from its first frame.
  c->parameters = {{"MotionSpeed", AnimatorParameterType::Float, 1, false},  {"Running", AnimatorParameterType::Bool, 0, false},
                   {"Ladder", AnimatorParameterType::Bool, 0, false},        {"Dead", AnimatorParameterType::Bool, 0, false},
                   {"AimTrigger", AnimatorParameterType::Trigger, 0, false}, {"Hit", AnimatorParameterType::Trigger, 0, false},
                   {"Reset", AnimatorParameterType::Trigger, 0, false}};
  AnimatorLayer base;
  base.name = "Base";
  base.states = {State("Idle", "Idle", 2), State("Run", "Run", 0.7f), State("Climb", "Climb", 1)};
  // Climb is entered from any state but left only for Idle, so a character still marked Running
  // after a ladder passes through Idle on its way back to Run.
  base.transitions = {When("Idle", "Run", "Running"), When("Run", "Idle", "Running", AnimatorConditionMode::IfNot),
                      When("", "Climb", "Ladder"), When("Climb", "Idle", "Ladder", AnimatorConditionMode::IfNot)};
  engine::AnimatorTransition reset = When("", "Idle", "Reset", AnimatorConditionMode::If, 0);
  // Lets Reset fire while the layer is already in Idle. Without this the trigger would stay set
  // there, as a second AimTrigger does in Aim, and would take effect after some later state
  // change.
  reset.canTransitionToSelf = true;
  base.transitions.push_back(reset);

  AnimatorLayer aim;
  aim.name = "Aim";
  // At weight 0 the layer's machine still runs and takes its triggers, but its pose does not reach
  // the bones until a test raises the weight.
  aim.defaultWeight = 0;
  aim.states = {State("Empty", ""), State("Aim", "Aim")};
  // Nothing leads out of Aim, so the layer stays there until the controller is installed anew.
  aim.transitions = {When("", "Aim", "AimTrigger", AnimatorConditionMode::If, 0)};

  AnimatorLayer hit;
  hit.name = "HitDead";
  hit.defaultWeight = 0;
  // Hit and Dead do not loop: Hit plays once and leaves, Dead plays once and holds its last pose.
  hit.states = {State("Empty", ""), State("Hit", "Hit", 0.4f, false), State("Dead", "Dead", 1, false)};
  engine::AnimatorTransition back;
  back.from = "Hit";
  back.to = "Empty";
  // This transition has no condition and waits for the exit time alone. An exit time of 1 is one
  // full play, so Hit, 0.4 long, returns to Empty after 0.4 at normal speed.
  back.hasExitTime = true;
  back.exitTime = 1;
  back.duration = 0;
  // The Dead transition may not re-enter its own state, so a Dead bool that stays true does not
  // restart the fall on each frame.
  hit.transitions = {When("", "Hit", "Hit", AnimatorConditionMode::If, 0), back,
                     When("", "Dead", "Dead", AnimatorConditionMode::If, 0),
                     When("Dead", "Empty", "Dead", AnimatorConditionMode::IfNot, 0)};
  c->layers = {base, aim, hit};
  return c;
}

// Members initialise in declaration order, and the order matters: the world makes the root, the
// rig is built under the root, and the animator is added once the bones exist. The references
// point at objects made by the world and are good only while this struct lives.
struct Character {
  TestWorld world;
  engine::GameObject& root = world.CreateObject("Character");
  engine::CharacterBones bones = engine::BuildCharacterRig(root);
  Animator& animator = root.AddComponent<Animator>();
  std::shared_ptr<AnimatorController> controller = CharacterController();

  Character() {
    animator.SetController(controller);
    // One frame writes the Idle pose to the bones, so tests that read a starting pose see the
    // animated stance, not the bare rig.
    world.Frame();
  }
  glm::quat Local(HumanBone b) const { return bones[b].LocalRotation(); }
};

// In degrees, as the thresholds of 5, 10 and 20 used below require.
float AngleBetween(const glm::quat& a, const glm::quat& b) { return engine::Angle(a, b); }

}  // namespace

TEST(Animator, ParametersAreTypedAndTriggersLastUntilATransitionTakesThem) {
  Character c;
  Animator& a = c.animator;
  EXPECT_FLOAT_EQ(a.GetFloat("MotionSpeed"), 1) << "controller default";
  a.SetBool("Running", true);
  a.SetFloat("ShootingSpeed", 0.25f);  // not declared: created on first use
  EXPECT_TRUE(a.GetBool("Running"));
  EXPECT_FLOAT_EQ(a.GetFloat("ShootingSpeed"), 0.25f);

  a.SetTrigger("AimTrigger");
  // No transition in any layer tests this one, so it shows that a passing frame does not clear a
  // trigger; only a transition that takes it or an explicit reset does.
  a.SetTrigger("Unused");
  EXPECT_TRUE(a.IsTriggerSet("AimTrigger"));
  c.world.Frame();
  EXPECT_TRUE(a.IsInState(1, "Aim"));
  EXPECT_FALSE(a.IsTriggerSet("AimTrigger")) << "consumed by the transition";
  EXPECT_TRUE(a.IsTriggerSet("Unused")) << "nothing tests it";
  a.ResetTrigger("Unused");
  EXPECT_FALSE(a.IsTriggerSet("Unused"));
  // The count records how often the trigger was set and does not drop when a transition consumes
  // it.
  EXPECT_EQ(a.TriggerCount("AimTrigger"), 1);

  // The capture must exist before the mistyped call, or the message would be logged with nobody
  // listening.
  testing_support::LogCapture log;
  // Writing a number to a bool parameter is refused and logged with the parameter's name: the bool
  // keeps its value, and reading it as a float gives 0.
  a.SetFloat("Running", 3);  // a bool
  EXPECT_TRUE(a.GetBool("Running"));
  EXPECT_FLOAT_EQ(a.GetFloat("Running"), 0);
  EXPECT_TRUE(log.Contains("Running"));
  EXPECT_FALSE(a.GetBool("NeverSet"));
}

// Walks the base layer through its bools, the hit layer through its exit time and the aim layer
// through a repeated trigger.
TEST(Animator, BoolsAndTriggersMoveTheStateMachines) {
  Character c;
  Animator& a = c.animator;
  EXPECT_TRUE(a.IsInState(0, "Idle"));
  a.SetBool("Running", true);
  c.world.Frame();
  EXPECT_TRUE(a.IsInState(0, "Run"));
  // The target state counts as current from the moment the blend begins, so IsInState and
  // IsInTransition are both true until the 0.1 blend is over.
  EXPECT_TRUE(a.IsInTransition(0));
  c.world.RunFor(0.2);
  EXPECT_FALSE(a.IsInTransition(0));

  a.SetBool("Ladder", true);  // from any state
  c.world.RunFor(0.2);
  EXPECT_TRUE(a.IsInState(0, "Climb"));
  a.SetBool("Ladder", false);
  // Running has to go off as well, otherwise the character would arrive in Idle and go straight on
  // to Run.
  a.SetBool("Running", false);
  c.world.RunFor(0.4);
  EXPECT_TRUE(a.IsInState(0, "Idle"));

  // A one-shot leaves by its exit time.
  a.SetTrigger("Hit");
  c.world.Frame();
  EXPECT_TRUE(a.IsInState(2, "Hit"));
  // Together with the frame before, this stays short of Hit's length of 0.4; the next 0.2 carries
  // it past the end.
  c.world.RunFor(0.3);
  EXPECT_TRUE(a.IsInState(2, "Hit"));
  c.world.RunFor(0.2);
  EXPECT_TRUE(a.IsInState(2, "Empty"));

  // Any-state transitions into the current state only when allowed.
  std::vector<std::string> entered;
  // Subscribed only now, so the entries made earlier in the test are not recorded. Each record is
  // the layer number and the state name, such as 1Aim.
  a.StateEntered.Subscribe([&](std::int32_t layer, const std::string& s) { entered.push_back(std::to_string(layer) + s); });
  a.SetTrigger("Reset");
  c.world.Frame();
  a.SetTrigger("AimTrigger");
  c.world.Frame();
  a.SetTrigger("AimTrigger");
  c.world.Frame();
  EXPECT_EQ(entered, (std::vector<std::string>{"0Idle", "1Aim"}));
  EXPECT_TRUE(a.IsTriggerSet("AimTrigger")) << "the second was not taken: Aim does not re-enter itself";
}

TEST(Animator, LayerWeightsBlendTheLayersOverTheBase) {
  Character c;
  Animator& a = c.animator;
  EXPECT_FLOAT_EQ(a.GetLayerWeight(0), 1);
  EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0) << "the controller's default";
  a.SetTrigger("AimTrigger");
  c.world.Frame();

  engine::Pose aim;
  engine::SampleProceduralPose("Aim", 0, aim);
  const glm::quat aimed = aim.Rotation(HumanBone::RightUpperArm);
  const glm::quat base = c.Local(HumanBone::RightUpperArm);  // weight 0: the base layer's arm
  // Guards the checks below: if the two arm poses were nearly equal, they would pass without any
  // blending.
  ASSERT_GT(AngleBetween(base, aimed), 20);

  a.SetFloat("MotionSpeed", 0);  // hold the base pose still while weights change
  a.SetLayerWeight(1, 1.04f);    // a ramp's last raw step may pass 1
  EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 1.04f) << "kept as given";
  c.world.Frame();
  // The weight reads back as 1.04 but blends as 1. Unclamped, the arm would pass the aim by 4
  // percent of at least 20 degrees, which is 0.8 degrees or more and far above this limit.
  EXPECT_LT(AngleBetween(c.Local(HumanBone::RightUpperArm), aimed), 0.01f);
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), glm::quat(1, 0, 0, 0)), 0.01f)
      << "the aim layer leaves the legs to the base";

  a.SetLayerWeight(1, 0.5f);
  c.world.Frame();
  // Half weight lies halfway along the rotation: if base and aim were 40 degrees apart, the arm
  // would be 20 from the base.
  EXPECT_NEAR(AngleBetween(c.Local(HumanBone::RightUpperArm), base), AngleBetween(base, aimed) / 2, 0.05f);
  // The other end of a ramp: a step below 0 blends as 0 and must not bend the arm away from the
  // aim.
  a.SetLayerWeight(1, -0.04f);
  c.world.Frame();
  EXPECT_LT(AngleBetween(c.Local(HumanBone::RightUpperArm), base), 0.01f);

  // The weight is remembered although no such layer exists, and the frame below must run without
  // touching it. A negative index is an error instead and throws.
  a.SetLayerWeight(7, 1);  // a layer this controller lacks
  EXPECT_FLOAT_EQ(a.GetLayerWeight(7), 1);
  c.world.Frame();
  EXPECT_THROW(a.SetLayerWeight(-1, 1), std::out_of_range);
  EXPECT_THROW(a.GetLayerWeight(-1), std::out_of_range);
}

TEST(Animator, MotionSpeedZeroFreezesAVisiblePose) {
  Character c;
  Animator& a = c.animator;
  a.SetBool("Running", true);
  // Past the 0.1 blend and less than halfway through the 0.7 stride, where the leg is well away
  // from rest.
  c.world.RunFor(0.3);
  const glm::quat leg = c.Local(HumanBone::LeftUpperLeg);
  const glm::vec3 hips = c.bones[HumanBone::Hips].LocalPosition();
  EXPECT_GT(AngleBetween(leg, glm::quat(1, 0, 0, 0)), 5) << "mid-stride, not the rest pose";

  a.SetFloat("MotionSpeed", 0);
  const float t = a.NormalizedTime(0);
  c.world.RunFor(1.0);
  // Compared exactly: at speed 0 the state's time must not creep at all, even over a full second
  // of frames.
  EXPECT_EQ(a.NormalizedTime(0), t);
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), leg), 0.2f);
  EXPECT_NEAR(glm::length(c.bones[HumanBone::Hips].LocalPosition() - hips), 0.0f, 1e-3f);

  // Frozen mid-transition as well: a state change waits at its first blend.
  a.SetBool("Running", false);
  // Five times the blend's length, yet the transition is still open, because MotionSpeed scales
  // the blend's clock along with the state's.
  c.world.RunFor(0.5);
  EXPECT_TRUE(a.IsInTransition(0));
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), leg), 0.2f);

  a.SetFloat("MotionSpeed", 1);
  c.world.RunFor(0.3);
  EXPECT_GT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), leg), 1);

  // The animator's own speed multiplies too.
  a.SetBool("Running", true);
  c.world.RunFor(0.3);
  // MotionSpeed is back at 1 here, so the freeze comes from the animator's own speed alone.
  a.SetSpeed(0);
  const glm::quat held = c.Local(HumanBone::LeftUpperLeg);
  c.world.RunFor(0.5);
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), held), 0.01f);
}

TEST(Animator, HitAndDeadLayerLaysTheCharacterDown) {
  Character c;
  Animator& a = c.animator;
  const float standing = c.bones[HumanBone::Head].Position().y;
  // Without weight the layer would still reach Dead, but the body would go on standing.
  a.SetLayerWeight(2, 1);
  a.SetTrigger("Hit");
  // Both are set at once. Whichever transition goes first, Dead wins in the end, because the Hit
  // trigger is used up while the bool stays true.
  a.SetBool("Dead", true);
  // Long enough for Dead, of length 1, to reach the end of its fall.
  c.world.RunFor(1.2);
  EXPECT_TRUE(a.IsInState(2, "Dead"));
  EXPECT_LT(c.bones[HumanBone::Head].Position().y, standing - 0.8f);

  a.SetLayerWeight(2, 0);
  a.SetBool("Dead", false);
  // Restarts Idle from its beginning, so the head is back near the height measured at the start;
  // the tolerance leaves room for the idle motion.
  a.SetTrigger("Reset");
  c.world.RunFor(0.1);
  EXPECT_TRUE(a.IsInState(2, "Empty"));
  EXPECT_NEAR(c.bones[HumanBone::Head].Position().y, standing, 0.05f);
}

TEST(Animator, SwappingControllersKeepsTheCharactersParameters) {
  Character c;
  Animator& a = c.animator;
  a.SetBool("Running", true);
  a.SetLayerWeight(1, 0.5f);
  c.world.RunFor(0.3);

  // A gun's variant of the same machines: its run is played as a climb.
  auto variant = std::make_shared<engine::AnimatorOverrideController>();
  variant->name = "Shotgun";
  variant->controller = c.controller;
  // Only what the state plays is replaced. The state is still called Run, so transitions and
  // IsInState work with the old name.
  variant->overrides = {{"Run", "Climb"}};
  a.SetController(variant);
  EXPECT_EQ(a.AssignedController(), variant.get());
  // AssignedController gives back the override object itself, while Controller gives the
  // controller that is run for it, which carries the override's name.
  EXPECT_EQ(a.Controller()->name, "Shotgun");
  EXPECT_TRUE(a.GetBool("Running"));
  EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.5f);
  EXPECT_TRUE(a.IsInState(0, "Idle")) << "the machines start over";
  // Nothing is set again: the Running value kept across the swap moves the new machine out of Idle
  // by itself.
  c.world.RunFor(0.3);
  EXPECT_TRUE(a.IsInState(0, "Run"));
  engine::Pose climb;
  // Normalized time keeps counting through loops, so the whole part is dropped to get the place
  // within the pose: 1.25 means a quarter of the way into the second round.
  engine::SampleProceduralPose("Climb", a.NormalizedTime(0) - std::floor(a.NormalizedTime(0)), climb);
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftLowerLeg), climb.Rotation(HumanBone::LeftLowerLeg)), 0.5f);

  // A controller without a parameter the character uses leaves it alone.
  auto bare = std::make_shared<AnimatorController>();
  bare->layers.push_back({});
  bare->layers[0].states = {State("Stand", "")};
  a.SetController(bare);
  EXPECT_TRUE(a.GetBool("Running"));
  c.world.Frame();
  EXPECT_LT(AngleBetween(c.Local(HumanBone::LeftUpperLeg), glm::quat(1, 0, 0, 0)), 0.01f) << "an empty pose is the rest pose";
}

namespace {

// Asset data without references to other files or objects.
struct PlainData : engine::FieldContext {
  // A controller described by plain values never needs these hooks to find anything, so writes
  // give an empty value and reads give null.
  engine::Value WriteObject(const engine::GameObject*) override { return {}; }
  engine::GameObject* ReadObject(const engine::Value&) override { return nullptr; }
  engine::Value WriteComponent(const engine::Component*) override { return {}; }
  engine::Component* ReadComponent(const engine::Value&, const std::type_info&) override { return nullptr; }
  engine::Value WriteAsset(const void*, const std::type_info&) override { return {}; }
  std::shared_ptr<void> ReadAsset(const engine::Value&, const std::type_info&) override { return nullptr; }
};

}  // namespace

TEST(AnimatorController, LoadsFromAssetDataAndRuns) {
  using engine::Value;
  // Enums are stored as numbers: type 1 loads as Bool, and mode 0 works as If.
  const Value data = Value::Map{
      {"name", "Loaded"},
      {"parameters", Value::Array{Value::Map{{"name", "Running"}, {"type", 1}}}},
      {"layers",
       Value::Array{Value::Map{
           {"name", "Base"},
           {"states",
            Value::Array{Value::Map{{"name", "Idle"}, {"pose", "Idle"}},
                         Value::Map{{"name", "Run"}, {"pose", "Run"}, {"length", 0.7}, {"speedParameter", "MotionSpeed"}}}},
           {"transitions", Value::Array{Value::Map{{"from", "Idle"},
                                                   {"to", "Run"},
                                                   {"conditions", Value::Array{Value::Map{{"parameter", "Running"}, {"mode", 0}}}},
                                                   {"duration", 0}}}}}}}};
  PlainData ctx;
  auto loaded = std::make_shared<AnimatorController>();
  engine::ReadFields(engine::TypeInfoOf<AnimatorController>(), loaded.get(), data, ctx);
  ASSERT_EQ(loaded->layers.size(), 1u);
  EXPECT_EQ(loaded->parameters[0].type, AnimatorParameterType::Bool);

  TestWorld world;
  auto& go = world.CreateObject("Loaded");
  auto& a = go.AddComponent<Animator>();
  a.SetController(loaded);
  // The data names MotionSpeed as Run's speed parameter but does not declare it, so the value is
  // created by this call.
  a.SetFloat("MotionSpeed", 1);
  a.SetBool("Running", true);
  world.Frame();
  EXPECT_TRUE(a.IsInState(0, "Run"));

  // A misspelt field names where it is.
  const Value bad = Value::Map{{"layers", Value::Array{Value::Map{{"states", Value::Array{Value::Map{{"lenght", 1}}}}}}}};
  AnimatorController c;
  try {
    engine::ReadFields(engine::TypeInfoOf<AnimatorController>(), &c, bad, ctx);
    FAIL() << "no error";
  } catch (const engine::FieldError& e) {
    // The path joins field names and array positions from the outside in: first layer, first
    // state, then the unknown field.
    EXPECT_EQ(e.Path(), "layers/0/states/0/lenght");
  }
}

TEST(Animator, CopiesRunTheirControllerFromTheStart) {
  engine::RegisterAnimationComponents();
  Character c;
  c.animator.SetBool("Running", true);
  // The original is already marked Running, which is what makes the copy's clean start visible.
  auto& copy = c.world.Instantiate(c.root);
  auto* a = copy.GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Controller(), c.controller) << "installed before its first frame";
  EXPECT_TRUE(a->IsInState(0, "Idle"));
  EXPECT_FALSE(a->GetBool("Running")) << "parameters are the character's own";
  a->SetBool("Running", true);
  c.world.Frame();
  EXPECT_TRUE(a->IsInState(0, "Run"));
  EXPECT_NE(a->Bone(HumanBone::Head), c.animator.Bone(HumanBone::Head)) << "bound to its own bones";
  EXPECT_TRUE(a->Bone(HumanBone::Head)->IsChildOf(copy.transform()));
}

TEST(ProceduralPoses, EachMovesTheBodyItsOwnWay) {
  // Per pose: a bone it must visibly turn away from rest.
  const std::pair<const char*, HumanBone> expected[] = {{"Run", HumanBone::RightUpperLeg},  {"Climb", HumanBone::LeftUpperArm},
                                                        {"Hang", HumanBone::RightUpperArm}, {"Fly", HumanBone::Hips},
                                                        {"Aim", HumanBone::RightUpperArm},  {"Hit", HumanBone::Spine},
                                                        {"Dead", HumanBone::Hips},          {"Idle", HumanBone::LeftUpperArm}};
  std::vector<engine::Pose> poses;
  for (const auto& [name, bone] : expected) {
    engine::Pose p;
    // Dead is a one-shot and is judged at its end, lying down; the other poses are sampled a
    // quarter of the way through. The std::string makes this a comparison of text, not of
    // pointers.
    ASSERT_TRUE(engine::SampleProceduralPose(name, name == std::string("Dead") ? 1.0f : 0.25f, p)) << name;
    ASSERT_TRUE(p.Has(bone)) << name;
    EXPECT_GT(AngleBetween(p.Rotation(bone), glm::quat(1, 0, 0, 0)), 5) << name;
    poses.push_back(p);
  }
  // A pose added to the engine fails here until it gets a row in the table above.
  EXPECT_EQ(engine::ProceduralPoseNames().size(), std::size(expected));
  // No two poses are the same picture.
  for (std::size_t i = 0; i < poses.size(); ++i)
    for (std::size_t j = i + 1; j < poses.size(); ++j) {
      float most = 0;
      // Takes the largest difference on any single bone, since two distinct poses may well agree
      // on the rest of the body.
      for (std::size_t b = 0; b < engine::kHumanBoneCount; ++b)
        most = std::max(most, AngleBetween(poses[i].rotation[b], poses[j].rotation[b]));
      EXPECT_GT(most, 10) << expected[i].first << " vs " << expected[j].first;
    }
  engine::Pose none;
  EXPECT_FALSE(engine::SampleProceduralPose("Moonwalk", 0, none));
}

TEST(Animator, AStateHandlerMaySwapOrDropTheController) {
  Character c;
  auto other = CharacterController();
  int calls = 0;
  // The handler runs while the animator is in the middle of a transition, so it replaces the very
  // controller being stepped. The animator must survive that and must not carry on with the old
  // layers.
  c.animator.StateEntered.Subscribe([&](std::int32_t, const std::string& state) {
    ++calls;
    if (state == "Run") c.animator.SetController(other);
    if (state == "Climb") c.animator.SetController(std::shared_ptr<AnimatorController>());
  });
  c.animator.SetBool("Running", true);
  c.world.Frame();
  EXPECT_EQ(c.animator.Controller(), other);
  // Running is still true, but the swapped-in machine begins in Idle and has not yet had a frame
  // to act on it.
  EXPECT_TRUE(c.animator.IsInState(0, "Idle"));
  c.animator.SetBool("Ladder", true);
  c.world.Frames(3);
  EXPECT_EQ(c.animator.Controller(), nullptr);
  EXPECT_EQ(c.animator.LayerCount(), 0);
  EXPECT_GT(calls, 3);
}
