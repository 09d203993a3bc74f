// The shipped camera rig around a runner on a track: the live view follows the switching
// triggers, the offsets ease toward the side the runner faces, the vertical anchor rises in
// a duel against a higher enemy, and a section ends when all its enemies are down.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/CameraTargetGroup.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/di/Container.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/camera/VerticalCameraAnchor.h"
#include "game/enemies/Enemy.h"
#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using State = CameraFollowing::State;
using Common = TavrinDemo::Signals::Common::EnterGameSignal;

// An enemy a test can shoot down.
class TargetEnemy : public Enemy {
 public:
  // Calls the inherited Die directly, so a test can bring an enemy down at an exact moment without
  // a bullet or a contact.
  void Kill() { Die(); }
};

// Builds the whole rig in the constructor and checks it in SetUp, because gtest's ASSERT macros
// return from the function and cannot be used in a constructor. The tests call the camera directly
// or broadcast on the world's bus, run some frames and then read the rig's parts.
struct CameraRig : ::testing::Test {
  GameWorld w;
  engine::AssetDatabase* db = nullptr;
  engine::di::Container container;
  GameWorld::Runner r;
  SplineTrack* street = nullptr;
  CameraFollowing* camera = nullptr;
  engine::CameraBrain* brain = nullptr;
  engine::GameObject* rig = nullptr;

  // The order matters: the container, its injector and the configuration are all ready before the
  // rig is instantiated, so the rig's components are created with them in place.
  CameraRig() {
    engine::RegisterRenderComponents();
    db = &w.AddSystem<engine::AssetDatabase>(w);
    w.bus.DeclareSignalWithInterfaces<LevelStartSignal>();
    w.bus.DeclareSignalWithInterfaces<ShootingStartedSignal>();
    Level& level = w.MakeLevel();
    street = &w.MakeTrack("Street", {{0, 0, 0}, {200, 0, 0}}, Track::CustomRig::None, 1, &level.transform());
    r = w.MakeRunner(nullptr, &w.TransitionTemplate());
    container.BeginInstall();
    // Binds the world's own bus, so injected components hear exactly what the tests broadcast on
    // w.bus.
    container.BindInstance<engine::di::SignalBus, engine::di::SignalBus>(w.bus);
    container.FinishInstall();
    // The level was created before the injector is set below, so it is injected by hand.
    container.Inject(level, "level");
    w.SetInjector([this](engine::Component& c) { container.InjectComponent(c); });
    // The rules are checked at the configuration's defaults; the shipped game tunes its
    // offsets closer in (the duel view test looks at that framing).
    *db->LoadConfig<CameraConfig>("configs/camera_config.json") = CameraConfig{};
    rig = &w.Instantiate(db->LoadTemplate("prefabs/camera_rig.json"));
    camera = CameraFollowing::OfMainCamera(w);
    // A missing camera leaves brain null instead of crashing here; SetUp then reports it as a
    // failed assertion.
    brain = camera ? camera->GetComponent<engine::CameraBrain>() : nullptr;
    r.root->transform().SetForward({1, 0, 0});
    w.Frame();
  }

  // Both pointers are checked before Init, since the test bodies dereference them without looking
  // again.
  void SetUp() override {
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(brain, nullptr);
    camera->Init(*r.player);
    w.Frames(2);
  }

  // The result of Find is dereferenced unchecked, so the name must match a part of the rig prefab
  // exactly.
  engine::GameObject& Part(const char* name) const { return rig->transform().Find(name)->gameObject(); }
  engine::VirtualCameraBody& Body(const char* name) const { return *Part(name).GetComponent<engine::VirtualCameraBody>(); }
  engine::VirtualCameraAim& Aim(const char* name) const { return *Part(name).GetComponent<engine::VirtualCameraAim>(); }
  // Gives a name even when no camera is live, so a failed comparison prints "none" instead of
  // dereferencing null.
  std::string Live() const { return brain->LiveCamera() ? brain->LiveCamera()->gameObject().Name() : "none"; }
  const engine::CameraTargetGroup& VerticalGroup() const {
    return *Part("Vertical group").GetComponent<engine::CameraTargetGroup>();
  }

  // The object stays inactive while the trigger gets its anchor and depth offset, and is activated
  // last, so the component wakes up fully configured. Enemies are not set here; a test that needs
  // them adds them afterwards.
  CameraSwitchingTrigger& MakeTrigger(const char* name, bool anchored, float zOffset = 0) {
    auto& o = w.CreateObject(name, &w.level->transform());
    o.SetActive(false);
    o.transform().SetPosition({0, -100, 0});  // out of the runner's way: the tests say when it is met
    o.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    auto& trigger = o.AddComponent<CameraSwitchingTrigger>();
    if (anchored) {
      auto& anchor = w.CreateObject(std::string(name) + " anchor", &w.level->transform());
      anchor.transform().SetPosition({30, 0, 0});
      trigger.SetAnchor(&anchor.AddComponent<VerticalCameraAnchor>());
    }
    trigger.SetVerticalCameraZOffset(zOffset);
    o.SetActive(true);
    return trigger;
  }
  void StartLevel() {
    w.bus.Broadcast<LevelStartSignal>();
    w.Frames(2);
  }
};

// Walks the full cycle: picking, following, vertical, following, picking. Frames run between a
// switch and the check of the live camera, because the brain picks its camera through an animator
// that has to advance first.
TEST_F(CameraRig, TheLiveCameraFollowsTheViewsThroughTheSwitchingAnimator) {
  EXPECT_EQ(camera->CurrentState(), State::Picking);
  EXPECT_EQ(Live(), "Gun picking camera");
  EXPECT_EQ(Part("Gun picking camera").GetComponent<engine::VirtualCamera>()->Follow(), &Part("Following group"));

  StartLevel();
  EXPECT_EQ(camera->CurrentState(), State::Following);
  EXPECT_EQ(Live(), "Following camera");
  // Leaving the picking view also drops its follow target, which was the following group until the
  // level started.
  EXPECT_EQ(Part("Gun picking camera").GetComponent<engine::VirtualCamera>()->Follow(), nullptr);

  CameraSwitchingTrigger& up = MakeTrigger("Climb", true);
  camera->TrySwitchToVertical(up);
  w.Frames(2);
  EXPECT_EQ(camera->CurrentState(), State::Vertical);
  EXPECT_EQ(Live(), "Vertical camera");
  // The vertical camera frames a target group whose single member is the anchor of the trigger
  // that was met.
  ASSERT_EQ(VerticalGroup().Members().size(), 1u);
  EXPECT_EQ(VerticalGroup().Members()[0].target.Get(), &up.Anchor()->gameObject());

  camera->SwitchToFollowing();
  w.Frames(2);
  EXPECT_EQ(Live(), "Following camera");
  EXPECT_EQ(camera->SwitchingTrigger(), nullptr);
  // Again while following: nothing changes, and no stale trigger is left for later.
  camera->SwitchToFollowing();
  w.Frames(2);
  EXPECT_EQ(Live(), "Following camera");
  EXPECT_FALSE(brain->StateAnimator()->IsTriggerSet(CameraFollowing::kFollowingTrigger));

  // The signal for entering the game brings the picking view back and must also empty the vertical
  // group, or the old anchor would stay a member in the next run.
  w.bus.Broadcast<Common>();
  w.Frames(2);
  EXPECT_EQ(camera->CurrentState(), State::Picking);
  EXPECT_EQ(Live(), "Gun picking camera");
  EXPECT_TRUE(VerticalGroup().Members().empty());
}

// A trigger met while picking is only remembered: the state, the live camera and the group stay as
// they were until the level start signal applies it.
TEST_F(CameraRig, AnAnchoredTriggerMetWhilePickingSwitchesOnlyAtTheLevelStart) {
  CameraSwitchingTrigger& up = MakeTrigger("Start inside", true);
  camera->TrySwitchToVertical(up);
  w.Frames(2);
  EXPECT_EQ(camera->CurrentState(), State::Picking);
  EXPECT_EQ(Live(), "Gun picking camera");
  EXPECT_TRUE(VerticalGroup().Members().empty());
  StartLevel();
  EXPECT_EQ(camera->CurrentState(), State::Vertical);
  EXPECT_EQ(Live(), "Vertical camera");
  EXPECT_EQ(VerticalGroup().Members().size(), 1u);
}

// Both requests reach the animator before it advances, so an animator trigger left over from the
// first could override the second. The two orders are tried in turn, so neither view wins merely
// by priority.
TEST_F(CameraRig, OfTwoSwitchesInOneFrameTheLastOneIsLive) {
  StartLevel();
  CameraSwitchingTrigger& up = MakeTrigger("Climb", true);
  camera->TrySwitchToVertical(up);
  camera->SwitchToFollowing();
  w.Frames(3);
  EXPECT_EQ(camera->CurrentState(), State::Following);
  EXPECT_EQ(Live(), "Following camera");
  camera->SwitchToFollowing();
  camera->TrySwitchToVertical(up);
  w.Frames(3);
  EXPECT_EQ(camera->CurrentState(), State::Vertical);
  EXPECT_EQ(Live(), "Vertical camera");
}

TEST_F(CameraRig, TheSidewaysOffsetTakesTheSideTheRunnerFaces) {
  struct Case {
    glm::vec3 facing;
    float x;
  };
  // The expected x is 7.5 times the x of the facing direction: -7.5 for -x, 7.5 for +x, and 0 when
  // the runner faces along z.
  for (const Case c : {Case{{-1, 0, 0}, -7.5f}, Case{{1, 0, 0}, 7.5f}, Case{{0, 0, 1}, 0}, Case{{0, 0, -1}, 0}}) {
    r.root->transform().SetForward(c.facing);
    // Sixty frames, each covering a fifth of the remaining way, leave 0.8^60 of it, about
    // 0.0000015. Even the longest change, 15 units from side to side, ends far within the 0.001
    // tolerance.
    w.Frames(60);
    const glm::vec3 follow = Body("Following camera").FollowOffset();
    const glm::vec3 aim = Aim("Following camera").TrackedObjectOffset();
    EXPECT_NEAR(follow.x, c.x, 1e-3f) << "facing " << c.facing.x << ", " << c.facing.z;
    EXPECT_NEAR(aim.x, c.x, 1e-3f) << "facing " << c.facing.x << ", " << c.facing.z;
    EXPECT_NEAR(follow.y, 9, 1e-3f);
    EXPECT_NEAR(follow.z, -50, 1e-3f);
    EXPECT_NEAR(aim.y, 9, 1e-3f);
    EXPECT_NEAR(aim.z, 0, 1e-3f);
  }
  // Each frame eases by delta time x rate: a fifth of the way at 0.02 s and the default 10.
  r.root->transform().SetForward({-1, 0, 0});
  // The last case left the offset at 0, so one frame toward -7.5 must give -1.5.
  w.Frame();
  EXPECT_NEAR(Body("Following camera").FollowOffset().x, -7.5f * 0.2f, 1e-4f);
  // A frame longer than a tenth of a second goes all the way.
  w.Frame(0.15);
  // 0.15 s times 10 is 1.5, which has to be clamped to 1: unclamped, the step from -1.5 would
  // overshoot to -10.5.
  EXPECT_NEAR(Body("Following camera").FollowOffset().x, -7.5f, 1e-4f);
}

TEST_F(CameraRig, TheTriggersDepthOffsetHoldsUntilTheFollowingViewClearsIt) {
  StartLevel();
  camera->TrySwitchToVertical(MakeTrigger("Deep", true, 10));
  w.Frames(60);
  // The trigger's 10 is added to the default depth of -50, giving -40; the height stays at 9.
  EXPECT_NEAR(Body("Vertical camera").FollowOffset().z, -40, 1e-3f);
  EXPECT_NEAR(Body("Vertical camera").FollowOffset().y, 9, 1e-3f);
  EXPECT_NEAR(Aim("Vertical camera").TrackedObjectOffset().y, 1.5f, 1e-3f);
  camera->SwitchToFollowing();
  w.Frames(60);
  // The vertical camera's own offset is read although the following camera is live: it eases back
  // to -50 while out of view, so the next climb does not inherit the old depth.
  EXPECT_NEAR(Body("Vertical camera").FollowOffset().z, -50, 1e-3f);
}

TEST_F(CameraRig, TheVerticalViewCutsWithoutDampingAndGetsItBackAfterRealTime) {
  StartLevel();
  w.time().SetTimeScale(0);  // real time runs on
  camera->TrySwitchToVertical(MakeTrigger("Climb", true));
  // No frame has run since the switch, so the damping must be cleared inside the call itself;
  // otherwise the first vertical frame would glide instead of cut.
  EXPECT_EQ(Body("Vertical camera").YDamping(), 0);
  EXPECT_EQ(Body("Vertical camera").ZDamping(), 0);
  EXPECT_EQ(Aim("Vertical camera").HorizontalDamping(), 0);
  // With the time scale at 0, only a timer on real time can finish. The damping is still 0 after
  // 0.7 s and restored by 0.8 s.
  w.RunFor(0.7);
  EXPECT_EQ(Aim("Vertical camera").VerticalDamping(), 0);
  w.RunFor(0.1);
  EXPECT_EQ(Body("Vertical camera").YDamping(), 1);
  EXPECT_EQ(Body("Vertical camera").ZDamping(), 1);
  EXPECT_EQ(Aim("Vertical camera").HorizontalDamping(), 0.5f);
  EXPECT_EQ(Aim("Vertical camera").VerticalDamping(), 0.5f);
}

TEST_F(CameraRig, TheAnchorRisesHalfWayToAHigherDuelEnemyAndNeverBelowTheRunner) {
  CameraSwitchingTrigger& trigger = MakeTrigger("Climb", true);
  VerticalCameraAnchor& anchor = *trigger.Anchor();
  anchor.Init(*r.player);
  r.root->transform().SetPosition({5, 3, 7});
  w.Frame();
  EXPECT_EQ(anchor.transform().Position(), glm::vec3(30, 3, 7));  // its own x, the runner's height and depth

  struct Case {
    float enemyHeight;
    float anchorHeight;
  };
  // With the runner at height 3, an enemy at 7 lifts the anchor by half the difference of 4, to 5.
  // For an enemy at -1 the midpoint would be 1, but the anchor stays at 3; an equal height changes
  // nothing.
  for (const Case c : {Case{7, 5}, Case{-1, 3}, Case{3, 3}}) {
    auto& enemyObject = w.CreateObject("Enemy");
    enemyObject.transform().SetPosition({12, c.enemyHeight, 9});
    auto& enemy = enemyObject.AddComponent<TargetEnemy>();
    w.bus.Broadcast(ShootingStartedSignal(&enemy));
    w.Frame();
    EXPECT_NEAR(anchor.transform().Position().y, c.anchorHeight, 1e-5f) << "enemy at " << c.enemyHeight;
    EXPECT_EQ(anchor.transform().Position().x, 30);
    enemy.Kill();
    w.Frame();
    // The enemy's death alone ends the duel for the anchor, which returns to the runner's height.
    EXPECT_EQ(anchor.EnemyTransform(), nullptr);
    EXPECT_NEAR(anchor.transform().Position().y, 3, 1e-5f);
  }

  // A restart forgets the duel.
  auto& enemyObject = w.CreateObject("Enemy");
  enemyObject.transform().SetPosition({12, 9, 9});
  w.bus.Broadcast(ShootingStartedSignal(&enemyObject.AddComponent<TargetEnemy>()));
  w.Frame();
  // Half way from 3 to 9. This enemy is left alive, so the drop back to 3 below can only come from
  // the trigger's reset.
  EXPECT_NEAR(anchor.transform().Position().y, 6, 1e-5f);
  trigger.ResetOnLevelStart();
  w.Frame();
  EXPECT_NEAR(anchor.transform().Position().y, 3, 1e-5f);
}

TEST_F(CameraRig, ASectionEndsWhenAllItsEnemiesAreDownAndCountsAfreshAfterARestart) {
  StartLevel();
  TargetEnemy* enemies[2];
  for (auto*& e : enemies) e = &w.CreateObject("Enemy").AddComponent<TargetEnemy>();
  CameraSwitchingTrigger& trigger = MakeTrigger("Rooftops", true);
  trigger.SetEnemies({enemies[0], enemies[1]});
  trigger.switchToFollowingOnDefeating = true;
  w.Frame();  // subscribes before its first frame

  // The second run kills the same two enemies again, so a count carried over from the first run
  // would show up as a wrong state after one of the kills.
  for (int run = 0; run < 2; ++run) {
    camera->TrySwitchToVertical(trigger);
    trigger.GetComponent<engine::Collider>()->SetEnabled(false);  // as the runner does on entering
    enemies[0]->Kill();
    // No frame runs between the kills and these checks: the last enemy's death switches the state
    // within the Kill call.
    EXPECT_EQ(camera->CurrentState(), State::Vertical) << "run " << run;
    enemies[1]->Kill();
    EXPECT_EQ(camera->CurrentState(), State::Following) << "run " << run;
    trigger.ResetOnLevelStart();
    EXPECT_TRUE(trigger.GetComponent<engine::Collider>()->Enabled());
  }
}

TEST_F(CameraRig, ATriggerWithoutAnchorOrEnemiesSaysSoAtCreation) {
  testing_support::LogCapture log;
  // The capture is already open, because the messages are logged while MakeTrigger runs; each one
  // ends with the name of the trigger's object.
  MakeTrigger("End of climb", false);
  EXPECT_TRUE(log.Contains(std::string(CameraSwitchingTrigger::kNoAnchor) + "End of climb"));
  EXPECT_TRUE(log.Contains(std::string(CameraSwitchingTrigger::kNoEnemies) + "End of climb"));
}

TEST_F(CameraRig, TheMainCameraKeepsARunningRunnerInViewFromTheSideItFaces) {
  // The configuration's defaults are distances for a 40 degree lens; the shipped rig's is
  // narrower, with the shipped offsets closer in.
  brain->GetComponent<engine::Camera>()->fieldOfView = 40;
  r.player->ResetOnLevelStart();
  r.root->transform().SetPosition({0, 0, 0});
  r.player->AttachToTrack(*street);
  w.Frame();
  // The runner is started by its own call, while the signal sent by the fixture's StartLevel moves
  // the camera out of the picking view.
  r.player->StartLevel();
  StartLevel();
  w.RunFor(2.0);
  const glm::vec3 runner = r.root->transform().Position();
  ASSERT_GT(runner.x, 10.0f) << "the runner runs along +x";
  const engine::Transform& eye = brain->transform();
  // Behind the runner's path (-z), on the side it runs to (+x) and above it.
  EXPECT_LT(eye.Position().z, runner.z - 45);
  // The limits of 45 and 7 sit a little inside the configured 50 and 9, leaving room for damping.
  EXPECT_GT(eye.Position().y, runner.y + 7);
  EXPECT_GT(eye.Position().x, runner.x);
  EXPECT_LT(eye.Position().x, runner.x + 10);  // damped, the camera lags a little
  // The view looks over the runner's head and ahead of it: the runner is in the lower left
  // of a portrait phone screen, and inside it.
  const glm::vec3 toRunner = runner + glm::vec3(0, 0.9f, 0) - eye.Position();
  // Splits the direction to the runner along the camera's own axes. A negative up angle means
  // below the centre of the view, a negative right angle means left of it.
  const float ahead = glm::dot(eye.Forward(), toRunner);
  const float up = glm::degrees(std::atan2(glm::dot(eye.Up(), toRunner), ahead));
  const float right = glm::degrees(std::atan2(glm::dot(eye.Right(), toRunner), ahead));
  const float halfHeight = brain->GetComponent<engine::Camera>()->fieldOfView / 2;
  // The field of view is vertical, so the horizontal half angle follows from the 540 by 960
  // aspect: for 20 degrees, atan(0.364 x 0.5625) is about 11.6 degrees. The factor 0.8 below keeps
  // the runner clear of the edge, within about 16 degrees down and 9.3 left.
  const float halfWidth = glm::degrees(std::atan(std::tan(glm::radians(halfHeight)) * 540.0f / 960.0f));
  EXPECT_LT(up, 0);
  EXPECT_GT(up, -0.8f * halfHeight);
  EXPECT_LT(right, 0);
  EXPECT_GT(right, -0.8f * halfWidth);
}

}  // namespace
