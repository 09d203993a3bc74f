/*
 * Checks how the animation speed modifier is ramped down to 0 and up to 1 in physics steps.
 * StopMotion and StartMotion each begin a ramp of a given duration that later world frames carry
 * on, a newer ramp replaces a running one, and ResetOnLevelStart cancels it. The fixture issues
 * most calls from inside a physics step, so the first change is visible as soon as that frame
 * ends. The last tests cover the static Instance and the default configuration.
 */
#include "game/duel/SlowMotionManager.h"

#include <gtest/gtest.h>

#include "tests/game/support/GameTestUtil.h"
#include "tests/support/TestWorld.h"

namespace {

// The world is declared first because the members after it are initialised from it, in order of
// declaration.
struct SlowMotionFixture : ::testing::Test {
  testing_support::TestWorld world;
  engine::GameObject& object = world.CreateObject("SlowMotion");
  SlowMotionManager& manager = object.AddComponent<SlowMotionManager>();
  testing_support::PhysicsCall& call = object.AddComponent<testing_support::PhysicsCall>();

  // Runs fn inside the next physics step, as the shooting zone does.
  void InStep(std::function<void()> fn) {
    // The function is only queued here; the frame that follows runs it in its physics step.
    call.Queue(std::move(fn));
    world.Frame();
  }
};

TEST_F(SlowMotionFixture, StopRampFallsByAFiftiethOfTheDurationPerStepAndEndsAtExactlyZero) {
  InStep([&] { manager.StopMotion(0.5f); });
  // A step is 0.02 s, so a ramp of 0.5 s changes the value by 0.02 / 0.5 = 0.04. The first change
  // falls in the step of the call: 1 - 0.04 = 0.96.
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.96f, 1e-5f);
  float previous = manager.AnimationSpeedModifier;
  // These 23 steps lead from 0.96 to 0.04; the last bit is left to the frames below, where the
  // value must be exactly 0 and not a rounding remainder.
  for (int i = 0; i < 23; ++i) {
    world.Frame();
    EXPECT_NEAR(previous - manager.AnimationSpeedModifier, 0.04f, 1e-4f) << "step " << i;
    previous = manager.AnimationSpeedModifier;
  }
  world.Frames(3);
  EXPECT_EQ(manager.AnimationSpeedModifier, 0.0f);
  world.Frames(5);
  EXPECT_EQ(manager.AnimationSpeedModifier, 0.0f);
}

TEST_F(SlowMotionFixture, StartRampRisesFromADeltaStepAndEndsAtExactlyOne) {
  manager.AnimationSpeedModifier = 0;
  InStep([&] { manager.StartMotion(0.5f); });
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.04f, 1e-5f);
  world.Frames(10);
  // The step of the call and ten more: 11 * 0.04 = 0.44.
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.44f, 1e-4f);
  world.Frames(20);
  EXPECT_EQ(manager.AnimationSpeedModifier, 1.0f);
}

TEST_F(SlowMotionFixture, AStartRampInterruptingAStopRampJumpsRatherThanContinuing) {
  InStep([&] { manager.StopMotion(0.5f); });
  world.Frames(5);
  // Six steps down: 1 - 6 * 0.04 = 0.76.
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.76f, 1e-4f);
  InStep([&] { manager.StartMotion(0.5f); });
  // The new ramp starts over from 0; continuing from 0.76 would have given 0.8.
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.04f, 1e-5f);
  world.Frames(30);  // the stop ramp must not resume and drag it back down
  EXPECT_EQ(manager.AnimationSpeedModifier, 1.0f);
}

TEST_F(SlowMotionFixture, ResetDuringAStopRampRestoresFullSpeedForGood) {
  InStep([&] { manager.StopMotion(0.5f); });
  world.Frames(3);
  manager.ResetOnLevelStart();
  EXPECT_EQ(manager.AnimationSpeedModifier, 1.0f);
  world.Frames(30);
  EXPECT_EQ(manager.AnimationSpeedModifier, 1.0f);
  // The kept handle of the stopped ramp stays harmless for the next duel.
  InStep([&] { manager.StopMotion(0.5f); });
  EXPECT_NEAR(manager.AnimationSpeedModifier, 0.96f, 1e-5f);
}

TEST_F(SlowMotionFixture, NonPositiveDurationsSetTheFinalValueWithinTheCall) {
  for (float d : {0.0f, -1.0f}) {
    // Called outside a physics step and with no frame afterwards, so the value has to be set by
    // the call itself.
    manager.StopMotion(d);
    EXPECT_EQ(manager.AnimationSpeedModifier, 0.0f);
    manager.StartMotion(d);
    EXPECT_EQ(manager.AnimationSpeedModifier, 1.0f);
  }
}

TEST_F(SlowMotionFixture, HalfTimeScaleHalvesTheRiseRatePerRealSecond) {
  manager.AnimationSpeedModifier = 0;
  world.time().SetTimeScale(0.5f);
  InStep([&] { manager.StartMotion(0.5f); });  // 0.02 real s at 0.5 runs no step: wait for one
  world.Frames(2);
  const float atStart = manager.AnimationSpeedModifier;
  world.RunFor(0.2);  // 0.1 scaled seconds: five steps
  // Five steps of 0.04 make 0.2, half of what the same 0.2 real seconds give at full time scale.
  EXPECT_NEAR(manager.AnimationSpeedModifier - atStart, 0.2f, 1e-3f);
}

TEST(SlowMotionInstance, IsTheLiveManagerAndIsClearedWhenItGoesAway) {
  testing_support::TestWorld world;
  auto& object = world.CreateObject("SlowMotion");
  auto& manager = object.AddComponent<SlowMotionManager>();
  EXPECT_EQ(SlowMotionManager::Instance, &manager);
  EXPECT_EQ(SlowMotionManager::Instance->SlowMotionConfig().shootingPrepareDuration, 0.5f);
  world.Destroy(object);
  // The check comes after a frame, which lets the destruction take effect.
  world.Frame();
  EXPECT_EQ(SlowMotionManager::Instance, nullptr);
}

TEST(SlowMotionConfigDefaults, MatchTheTunedValues) {
  SlowMotionConfig c;
  EXPECT_EQ(c.headshotTimeStop, 0.3f);
  EXPECT_EQ(c.headshotTimeScale, 0.5f);
  EXPECT_EQ(c.shootingPrepareDuration, 0.5f);
  EXPECT_EQ(c.movementStopDuration, 0.25f);
}

}  // namespace
