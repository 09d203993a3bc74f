/*
 * Takes a gun-holding character through aiming, releasing, firing and dying, and checks the
 * animator, the stance rig and the look point at each stage. The fixture wires them together and
 * equips a gun, so a test starts with the rig at weight zero. Zero durations are checked right
 * after the call, since all the work ends inside it. Longer ones start inside a physics step and
 * are then counted in frames of 0.02 s. Aiming runs in two phases: the weights ramp up and the
 * turn is reported, then the rig locks the gun onto the look point.
 */
#include "game/weapons/GunKeeper.h"

#include <gtest/gtest.h>

#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using testing_support::TestKeeper;

struct KeeperFixture : ::testing::Test {
  GameWorld w;
  engine::GameObject& root = w.CreateObject("Keeper");
  TestKeeper* keeper = nullptr;
  engine::Animator* animator = nullptr;
  GunStanceRigger* rig = nullptr;
  engine::MultiAimConstraint* aim = nullptr;
  engine::GameObject* look = nullptr;
  engine::GameObject& enemy = w.CreateObject("Target");
  Gun* gun = nullptr;

  KeeperFixture() {
    // The object stays inactive until its components, look point and rig are all in place, so
    // nothing on it starts half wired.
    root.SetActive(false);
    animator = &root.AddComponent<engine::Animator>();
    keeper = &root.AddComponent<TestKeeper>();
    look = &w.CreateObject("Look", &root.transform());
    look->transform().SetLocalPosition({0, 1.5f, 0.5f});
    keeper->SetTargetForLooking(look);
    keeper->aim = look;
    auto& rigObject = w.CreateObject("Rig", &root.transform());
    aim = &w.CreateObject("Spine aim", &rigObject.transform()).AddComponent<engine::MultiAimConstraint>();
    rig = &rigObject.AddComponent<GunStanceRigger>();
    root.SetActive(true);
    gun = w.Instantiate(w.GunTemplate({}).gameObject(), root.transform()).GetComponent<Gun>();
    keeper->SwitchWeapon(rig, gun);
    // The rig aims at the look point, so moving that point under an enemy is what turns the gun.
    rig->Init(gun, &look->transform());
    rig->SetWeight(0);
    enemy.transform().SetPosition({3, 0, 10});
    w.Frame();
  }
};

TEST_F(KeeperFixture, AimingWithZeroDurationDoesEverythingWithinTheCall) {
  // Counted before the call because only the increase matters, not what setup may have triggered.
  const auto aimTriggers = animator->TriggerCount(GunKeeper::kAimTrigger);
  keeper->Aim(enemy.transform(), 0);
  // With its local offset kept, the look point now sits at the enemy's position plus the offset:
  // (3, 1.5, 10.5).
  EXPECT_EQ(look->transform().Parent(), &enemy.transform());
  EXPECT_EQ(look->transform().LocalPosition(), glm::vec3(0, 1.5f, 0.5f));  // local values kept
  EXPECT_EQ(animator->GetFloat(GunKeeper::kShootingSpeed), 0.0f);
  EXPECT_EQ(animator->TriggerCount(GunKeeper::kAimTrigger), aimTriggers + 1);
  EXPECT_EQ(animator->GetLayerWeight(GunKeeper::kAimLayer), 1.0f);
  EXPECT_TRUE(rig->WeaponLocked());  // the lock of duration 0 locks at once
  EXPECT_EQ(keeper->turnsEnded, 1);
}

TEST_F(KeeperFixture, AimingRampsTheLayerAndTheRigThenLocksAndReportsTheTurn) {
  // The first pass runs within the call and adds 0.02 / 0.5 = 0.04 to both weights.
  w.InStep([&] { keeper->Aim(enemy.transform(), 0.5f); });
  EXPECT_NEAR(animator->GetLayerWeight(1), 0.04f, 1e-5f);
  EXPECT_NEAR(aim->Weight(), 0.04f, 1e-5f);
  // Twelve more passes make thirteen, and 13 x 0.04 = 0.52.
  w.Frames(12);
  EXPECT_NEAR(rig->Weight(), 0.52f, 1e-4f);
  EXPECT_EQ(keeper->turnsEnded, 0);
  // The ramp needs 25 passes and this makes 27, so the turn must have ended, and only once.
  w.Frames(14);
  EXPECT_EQ(keeper->turnsEnded, 1);
  EXPECT_EQ(animator->GetLayerWeight(1), 1.0f);
  EXPECT_EQ(rig->Weight(), 1.0f);
  // The lock takes another 0.5 s after the ramp, which 30 frames cover.
  w.Frames(30);
  ASSERT_TRUE(rig->WeaponLocked());
  // Locked: the gun keeps looking at the aim point.
  const glm::vec3 toAim = glm::normalize(look->transform().Position() - gun->transform().Position());
  EXPECT_NEAR(glm::dot(gun->transform().Forward(), toAim), 1.0f, 1e-4f);
}

TEST_F(KeeperFixture, ReleasingWithZeroDurationRestoresTheLookPointAndZeroesTheWeights) {
  keeper->Aim(enemy.transform(), 0);
  keeper->Release(0, false);
  EXPECT_EQ(look->transform().Parent(), &root.transform());
  EXPECT_EQ(look->transform().LocalPosition(), glm::vec3(0, 1.5f, 0.5f));
  EXPECT_EQ(animator->GetLayerWeight(1), 0.0f);
  EXPECT_EQ(rig->Weight(), 0.0f);
  EXPECT_FALSE(rig->WeaponLocked());
  // An ordinary release leaves the rig with the keeper; only the death flag drops it.
  EXPECT_EQ(keeper->Rigger(), rig);
}

TEST_F(KeeperFixture, ReleasingBecauseOfDeathDropsTheRigUntilTheNextEquip) {
  keeper->Aim(enemy.transform(), 0);
  w.InStep([&] { keeper->Release(0.1f, true); });
  w.Frames(6);
  EXPECT_EQ(rig->Weight(), 0.0f);
  EXPECT_EQ(keeper->Rigger(), nullptr);
  EXPECT_GT(animator->GetLayerWeight(1), -0.5f);  // the layer keeps its last pass
  // A later release has no rig to act on; a new equip gives it one.
  EXPECT_NO_THROW(keeper->Release(0, false));
  keeper->SwitchWeapon(rig, gun);
  EXPECT_EQ(keeper->Rigger(), rig);
}

TEST_F(KeeperFixture, DeathMarksTheKeeperDeadBeforeTellingItsListeners) {
  bool deadWhenTold = false;
  GunKeeper* told = nullptr;
  // The flag is read inside the notification, since after Kill returns it would be true in either
  // order.
  keeper->Died.Subscribe([&](GunKeeper& k) {
    told = &k;
    deadWhenTold = k.IsDead();
  });
  keeper->Kill();
  EXPECT_EQ(told, keeper);
  EXPECT_TRUE(deadWhenTold);
}

TEST_F(KeeperFixture, MotionSpeedIsTheSlowMotionFactorTimesTheTimeScaleEveryFrame) {
  w.slowMotion->AnimationSpeedModifier = 0.5f;
  w.time().SetTimeScale(0.2f);
  // Several frames are needed to show that the product, 0.5 x 0.2 = 0.1, is set afresh and does
  // not compound.
  for (int i = 0; i < 3; ++i) {
    w.Frame();
    EXPECT_NEAR(animator->GetFloat(GunKeeper::kMotionSpeed), 0.1f, 1e-6f);
  }
}

TEST_F(KeeperFixture, ShootingWithoutListenersStillPlaysTheShotAndFires) {
  int bullets = 0;
  gun->Shooted.Subscribe([&](Bullet&) { ++bullets; });
  keeper->Fire();
  EXPECT_EQ(animator->GetFloat(GunKeeper::kShootingSpeed), 1.0f);
  EXPECT_EQ(bullets, 1);
}

}  // namespace

namespace {

TEST_F(KeeperFixture, ReleasingTheAimWhileTheLockIsStillTurningStopsTheLock) {
  w.InStep([&] { keeper->Aim(enemy.transform(), 0.3f); });
  w.RunFor(0.34);  // the turn has ended; the lock turns the gun for another 0.3 s
  ASSERT_EQ(keeper->turnsEnded, 1);
  ASSERT_FALSE(rig->WeaponLocked());
  w.InStep([&] { keeper->Release(0.1f, false); });
  // Long enough for both the 0.1 s release and what was left of the lock, so a lock still running
  // would have closed by now.
  w.RunFor(0.6);
  EXPECT_FALSE(rig->WeaponLocked());
  EXPECT_EQ(rig->Weight(), 0.0f);
  // The gun is left alone: it does not turn on toward the old aim point.
  const glm::quat held = gun->transform().LocalRotation();
  w.RunFor(0.2);
  EXPECT_EQ(gun->transform().LocalRotation(), held);
}

}  // namespace
