/*
 * Steps a runner's gun sway one physics step at a time and compares the pitch offset with
 * hand-computed values. The numbers rest on a default amplitude of 30 degrees and a move of 1.2
 * degrees per step, with one step in each frame. SetTarget() picks the start angle and
 * StartSwinging() makes the first move at once, so a sway from 10 first reads 8.8. Positive
 * offsets point down, and a sway begins by moving towards negative ones.
 */
#include "game/weapons/GunSwinger.h"

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;

// `w` is declared first because the initialisers of `r` and `enemy` use it, and members are
// initialised in declaration order.
struct SwingFixture : ::testing::Test {
  GameWorld w;
  GameWorld::Runner r = w.MakeRunner();
  engine::GameObject& enemy = w.CreateObject("Enemy");
  int locks = 0, shots = 0;

  SwingFixture() {
    // At the height of the swing anchor, 1.4, so an offset of zero points straight at the enemy.
    enemy.transform().SetPosition({0, 1.4f, 10});
    r.switcher->SwitchGun(w.GunTemplate({.name = "Pistol", .laser = 20}));
    w.bus.Subscribe<TutorialLaserLockSignal>(std::function<void(const TutorialLaserLockSignal&)>([this](auto&) { ++locks; }));
    w.bus.Subscribe<TutorialShootedSignal>(std::function<void(const TutorialShootedSignal&)>([this](auto&) { ++shots; }));
    w.Frame();
  }

  // Offsets after each physics step, the first taken inside StartSwinging.
  std::vector<float> Swing(bool tutorial, int steps) {
    std::vector<float> offsets;
    // Started inside a step so that the first move uses the step length as its delta; outside one
    // it would use the frame's delta and shift every later value. This first offset counts towards
    // `steps`, so 30 steps means one here and 29 frames.
    w.InStep([&] {
      r.swinger->SetTarget(enemy.transform(), tutorial);
      r.swinger->StartSwinging();
      offsets.push_back(r.swinger->CurrentAngleOffset());
    });
    for (int i = 1; i < steps; ++i) {
      w.Frame();
      offsets.push_back(r.swinger->CurrentAngleOffset());
    }
    return offsets;
  }
};

TEST_F(SwingFixture, ANormalSwayRunsPastEachBoundByLessThanAStepAndTurns) {
  // A seed whose start angle is 10 degrees, to the thousandth.
  for (std::uint64_t seed = 0;; ++seed) {
    engine::Random::Seed(seed);
    if (std::abs(engine::Random::Range(-30, 30) - 10) < 1e-3f) {
      // Seeded again because the trial above used up the draw; SetTarget() must now be the next to
      // draw for the sway to start at 10.
      engine::Random::Seed(seed);
      break;
    }
  }
  const std::vector<float> offsets = Swing(false, 200);
  EXPECT_NEAR(r.swinger->RandomAngle(), 10, 1e-3f);
  EXPECT_NEAR(offsets[0], 8.8f, 1e-3f);
  const auto low = std::min_element(offsets.begin(), offsets.end());
  // From 10, 33 steps reach -29.6, still inside, and the 34th reaches -30.8 and turns. From there
  // 51 steps up give 30.4, the first value past the upper bound.
  EXPECT_NEAR(*low, -30.8f, 1e-2f);
  const auto high = std::max_element(low, offsets.end());
  EXPECT_NEAR(*high, 30.4f, 1e-2f);
  // Holds across the turns as well: the sway neither pauses nor is clamped at a bound.
  for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(std::abs(offsets[i] - offsets[i - 1]), 1.2f, 1e-3f);
  EXPECT_TRUE(r.swinger->InSwinging());
  EXPECT_EQ(locks, 0);
}

// The frozen boss duel: a sway started while one is still going (a duel won during the turn
// let the first run on) must not run beside it. Two sways going opposite ways cancel step for
// step: the laser stood still while the runner still counted as swinging, and the tap missed.
TEST_F(SwingFixture, ASwayStartedOverARunningOneReplacesItAndKeepsTheLaserMoving) {
  Swing(false, 2);
  // On to a moment when the first sway moves down through the middle (a new one moves up).
  for (float previous = r.swinger->CurrentAngleOffset();; previous = r.swinger->CurrentAngleOffset()) {
    w.Frame();
    if (r.swinger->CurrentAngleOffset() > previous && std::fabs(previous) < 5) break;
  }
  w.InStep([&] { r.swinger->StartSwinging(); });
  const glm::quat before = r.anchor->transform().LocalRotation();
  const float offset = r.swinger->CurrentAngleOffset();
  w.Frames(10);
  // Ten steps of 1.2 make 12, and starting near the middle they cannot reach a bound and turn. The
  // tolerance allows about one step more or less.
  EXPECT_NEAR(std::fabs(r.swinger->CurrentAngleOffset() - offset), 12.0f, 1.3f) << "the sway stands still";
  EXPECT_NE(r.anchor->transform().LocalRotation(), before);
  r.swinger->StopSwinging();
  const glm::quat stopped = r.anchor->transform().LocalRotation();
  w.Frames(10);
  EXPECT_EQ(r.anchor->transform().LocalRotation(), stopped) << "a sway runs on after the stop";
}

TEST_F(SwingFixture, ATutorialSwayStartsAtTheBottomAndLocksOnTheStepAfterReachingZero) {
  const std::vector<float> offsets = Swing(true, 30);
  EXPECT_NEAR(offsets[0], 28.8f, 1e-3f);   // started at +30
  // 30 - 25 x 1.2 = 0, and index 24 holds the 25th step.
  EXPECT_NEAR(offsets[24], 0.0f, 1e-3f);   // 25 steps
  EXPECT_NEAR(offsets[25], -1.2f, 1e-3f);  // the locking step still moves
  EXPECT_EQ(offsets[29], offsets[25]);     // then nothing moves
  EXPECT_EQ(locks, 1);
  EXPECT_TRUE(r.swinger->InSwinging());
  ASSERT_NE(r.swinger->LaserBeam(), nullptr);
  EXPECT_TRUE(r.swinger->LaserBeam()->ActiveSelf());

  r.swinger->StopSwinging();
  EXPECT_EQ(shots, 1);
  EXPECT_FALSE(r.swinger->InSwinging());
  EXPECT_FALSE(r.swinger->LaserBeam()->ActiveSelf());
}

TEST_F(SwingFixture, ATutorialSwayWhoseAmplitudeMissesZeroNeverLocks) {
  auto config = std::make_shared<SwingingConfig>();
  // 30.5 is no multiple of 1.2, so the offsets step over zero: 25 steps down give 0.5 and the next
  // gives -0.7. Turning keeps them on the same grid, so later passes miss zero too.
  config->SwingAngleAmplitude = 30.5f;
  r.swinger->SetConfig(config);
  const std::vector<float> offsets = Swing(true, 400);
  EXPECT_EQ(locks, 0);
  EXPECT_NE(offsets[398], offsets[399]);
}

TEST_F(SwingFixture, StartAnglesAreUniformOverTheAmplitudeAndIndependent) {
  std::vector<float> starts;
  for (int i = 0; i < 4000; ++i) {
    r.swinger->SetTarget(enemy.transform(), false);
    starts.push_back(r.swinger->RandomAngle());
    EXPECT_EQ(r.swinger->CurrentAngleOffset(), starts.back());
  }
  double sum = 0;
  int below = 0;
  for (float s : starts) {
    ASSERT_GE(s, -30.0f);
    ASSERT_LE(s, 30.0f);
    sum += s;
    below += s < -15 ? 1 : 0;
  }
  // A uniform spread over 60 degrees has a deviation of about 17.3, so the mean of 4000 draws
  // strays by about 0.27 and a tolerance of 1 leaves room. The lowest 15 of the 60 degrees should
  // hold a quarter of the draws.
  EXPECT_NEAR(sum / static_cast<double>(starts.size()), 0.0, 1.0);
  EXPECT_NEAR(below / 4000.0, 0.25, 0.03);
  EXPECT_NE(starts[0], starts[1]);
}

TEST_F(SwingFixture, WhileTheRunnerTurnsTheAimPointRestsAtTheStartAngleOffTheEnemy) {
  r.swinger->SetTarget(enemy.transform(), false);
  w.Frames(2);
  const glm::vec3 anchor = r.anchor->transform().Position();
  const glm::vec3 toEnemy = enemy.transform().Position() - anchor;
  const glm::vec3 toAim = r.aimPoint->transform().Position() - anchor;
  EXPECT_NEAR(glm::length(toAim), glm::length(toEnemy), 1e-3f);
  const float angle = glm::degrees(std::acos(glm::dot(glm::normalize(toAim), glm::normalize(toEnemy))));
  // The arc cosine loses the sign, hence the absolute value here and the separate check of the
  // direction below.
  EXPECT_NEAR(angle, std::abs(r.swinger->RandomAngle()), 1e-2f);
  EXPECT_EQ(toAim.y<toEnemy.y, r.swinger->RandomAngle()> 0);  // a positive pitch is down
}

TEST_F(SwingFixture, TheLaserIsAsLongAsTheHitOrTheGunsReach) {
  Gun* gun = r.switcher->CurrentGun();
  const engine::Transform& muzzle = gun->SpawnPoint()->transform();
  auto& wall = w.CreateObject("Wall");
  // Turned to face along the muzzle, so that the box's depth of 1 lies on the beam and its near
  // face is 4 - 0.5 = 3.5 away.
  wall.transform().SetRotation(engine::LookRotation(muzzle.Forward()));
  wall.transform().SetPosition(muzzle.Position() + muzzle.Forward() * 4.0f);  // front face at 3.5
  wall.AddComponent<engine::BoxCollider>().SetSize({6, 6, 1});
  w.Frame();
  // No sway is running to update the beam, so the test asks for it, after a frame in which the
  // physics world can take in the wall.
  r.swinger->RefreshLaserBeam();
  EXPECT_NEAR(r.swinger->LazerDistance(), 3.5f, 1e-3f);
  EXPECT_NEAR(r.swinger->LaserBeam()->transform().LocalScale().z, 3.5f, 1e-3f);
  w.Destroy(wall);
  w.Frame();
  r.swinger->RefreshLaserBeam();
  EXPECT_EQ(r.swinger->LazerDistance(), 20.0f);
  EXPECT_EQ(r.swinger->LaserBeam()->transform().LocalScale().z, 20.0f);
}

TEST_F(SwingFixture, AngleResetWithZeroDurationIsImmediate) {
  auto config = std::make_shared<SwingingConfig>();
  config->AngleSettingTime = 0;
  r.swinger->SetConfig(config);
  Swing(false, 10);
  r.swinger->StopSwinging();
  // Guards the check below, which would prove nothing if the offset were already zero. No frame
  // runs between ResetAngle() and that check, so the reset has to finish within the call.
  ASSERT_NE(r.swinger->CurrentAngleOffset(), 0.0f);
  r.swinger->ResetAngle();
  EXPECT_EQ(r.swinger->CurrentAngleOffset(), 0.0f);
  EXPECT_EQ(r.anchor->transform().LocalRotation(), glm::quat(1, 0, 0, 0));
}

}  // namespace
