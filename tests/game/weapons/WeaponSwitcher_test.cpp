/*
 * Equips guns on a runner and checks that the held copy, the aim rig, the animator controller and
 * the player's own references change together. SwitchGun replaces the old copy with a clone of the
 * template and turns on the rig for its stance. ApplyCustomRig puts a ladder or rope rig in its
 * place and remembers the stance rig, which Rig::None brings back with the gun in the right hand.
 * TrySwitchHand moves the gun only while a ladder or rope rig is in use.
 */
#include "game/weapons/WeaponSwitcher.h"

#include <gtest/gtest.h>

#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using Stance = WeaponSwitcher::GunStance;
using Hand = WeaponSwitcher::Hand;
using Rig = Track::CustomRig;

// A quaternion and its negative are the same rotation, so the sign of the dot product is dropped.
bool Near(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1 - 1e-5f; }

struct SwitcherFixture : ::testing::Test {
  GameWorld w;
  GameWorld::Runner r = w.MakeRunner();
  // These are templates: the switcher equips a copy, so tests compare configurations or hold the
  // copy itself.
  Gun& pistol = w.GunTemplate({.name = "Pistol", .stance = Stance::Handgun});
  Gun& shotgun = w.GunTemplate({.name = "Shotgun", .stance = Stance::Shotgun, .bullets = 3, .spread = 10});

  SwitcherFixture() { w.Frame(); }
};

TEST_F(SwitcherFixture, EquippingAShotgunOverAHandgunSwapsTheCopyTheRigAndTheController) {
  r.switcher->SwitchGun(pistol);
  engine::Handle<Gun> first = r.switcher->CurrentGun();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->transform().Parent(), &r.rightSocket->transform());
  EXPECT_TRUE(r.handgun.rigger->gameObject().ActiveSelf());
  // A non-zero weight, so that the switch below has something to reset.
  r.handgun.rigger->SetWeight(0.7f);

  r.switcher->SwitchGun(shotgun);
  // The old copy's destruction is complete only after a frame.
  w.Frame();
  EXPECT_FALSE(first);  // the handgun copy is gone
  Gun* held = r.switcher->CurrentGun();
  ASSERT_NE(held, nullptr);
  // Template and copy share one configuration, which identifies the gun in hand even though the
  // objects differ.
  EXPECT_EQ(held->Config(), shotgun.Config());
  EXPECT_EQ(r.handgun.aims[0]->Weight(), 0.0f);
  EXPECT_FALSE(r.handgun.rigger->gameObject().ActiveSelf());
  EXPECT_TRUE(r.shotgun.rigger->gameObject().ActiveSelf());
  EXPECT_EQ(r.shotgun.leftHand->Target(), held->SecondHandTarget());
  EXPECT_EQ(r.player->Gun(), held);
  EXPECT_EQ(r.player->Rigger(), r.shotgun.rigger);
  EXPECT_EQ(r.animator->Controller(), shotgun.Config()->animatorController);
  // The player's swinger draws its laser from the new gun's muzzle.
  ASSERT_NE(r.swinger->LaserBeam(), nullptr);
  EXPECT_EQ(r.swinger->LaserBeam()->transform().Parent(), &held->SpawnPoint()->transform());
}

TEST_F(SwitcherFixture, OnALadderTheGunChangesHandsAndTheIdleSideStaysOutOfTheAim) {
  r.switcher->SwitchGun(pistol);
  r.switcher->ApplyCustomRig(Rig::Ladder);
  EXPECT_EQ(r.player->Rigger(), r.ladder.rigger);
  r.switcher->TrySwitchHand(Hand::Left);
  Gun* gun = r.switcher->CurrentGun();
  EXPECT_EQ(gun->transform().Parent(), &r.leftSocket->transform());
  EXPECT_EQ(gun->transform().LocalPosition(), glm::vec3(0));
  EXPECT_TRUE(Near(gun->transform().LocalRotation(), engine::QuatFromEuler({0, -90, 90})));

  // An arbitrary marker value: if the rig passed its own weight on to the left-hand IK, this would
  // become 1.
  r.ladder.leftHand->SetWeight(0.3f);
  r.ladder.rigger->SetWeight(1);
  // The gun is in the left hand, so a rig weight of 1 reaches only the left aim and the right one
  // stays at zero.
  EXPECT_EQ(r.ladderRight[0]->Weight(), 0.0f);
  EXPECT_EQ(r.ladderLeft[0]->Weight(), 1.0f);
  EXPECT_EQ(r.ladder.leftHand->Weight(), 0.3f);  // the one-sided rig leaves the IK alone
  r.switcher->TrySwitchHand(Hand::Right);
  // The weight is applied again after the change of hands to see which side it reaches now.
  r.ladder.rigger->SetWeight(1);
  EXPECT_EQ(r.ladderRight[0]->Weight(), 1.0f);
  EXPECT_EQ(r.ladderLeft[0]->Weight(), 0.0f);
  EXPECT_EQ(gun->transform().Parent(), &r.rightSocket->transform());
}

TEST_F(SwitcherFixture, HandsStayPutOffLaddersAndRopes) {
  r.switcher->SwitchGun(pistol);
  Gun* gun = r.switcher->CurrentGun();
  // The gun's offset in the socket is kept for comparison, since a refused hand change must not
  // reset it to zero as a real one does.
  const glm::vec3 before = gun->transform().LocalPosition();
  r.switcher->TrySwitchHand(Hand::Left);
  EXPECT_EQ(gun->transform().Parent(), &r.rightSocket->transform());
  EXPECT_EQ(gun->transform().LocalPosition(), before);
  r.switcher->ApplyCustomRig(Rig::None);  // a stance rig is active: nothing at all
  EXPECT_EQ(r.player->Rigger(), r.handgun.rigger);
  EXPECT_TRUE(r.handgun.rigger->gameObject().ActiveSelf());
}

TEST_F(SwitcherFixture, LadderThenRopeThenNormalReturnsToTheStanceRigInTheRightHand) {
  r.switcher->SwitchGun(shotgun);
  r.switcher->ApplyCustomRig(Rig::Ladder);
  // The gun goes to the left hand so that the later return to the right is a real change.
  r.switcher->TrySwitchHand(Hand::Left);
  r.switcher->ApplyCustomRig(Rig::Rope);
  // Going straight from ladder to rope must not save the ladder rig, or Rig::None would restore
  // that one.
  EXPECT_EQ(r.switcher->SavedRig(), r.shotgun.rigger);
  EXPECT_EQ(r.player->Rigger(), r.rope.rigger);
  EXPECT_FALSE(r.ladder.rigger->gameObject().ActiveSelf());
  r.switcher->ApplyCustomRig(Rig::None);
  EXPECT_EQ(r.player->Rigger(), r.shotgun.rigger);
  EXPECT_TRUE(r.shotgun.rigger->gameObject().ActiveSelf());
  EXPECT_FALSE(r.rope.rigger->gameObject().ActiveSelf());
  Gun* gun = r.switcher->CurrentGun();
  EXPECT_EQ(gun->transform().Parent(), &r.rightSocket->transform());
  EXPECT_EQ(gun->transform().LocalPosition(), glm::vec3(0));
}

TEST_F(SwitcherFixture, AJumpsuitTrackKeepsTheStanceRigAndOnlyResetsItsWeight) {
  r.switcher->SwitchGun(pistol);
  r.handgun.rigger->SetWeight(0.8f);
  r.switcher->ApplyCustomRig(Rig::Jumpsuit);
  EXPECT_EQ(r.player->Rigger(), r.handgun.rigger);
  EXPECT_TRUE(r.handgun.rigger->gameObject().ActiveSelf());
  // The 0.8 set above is cleared although the rig itself stays active.
  EXPECT_EQ(r.handgun.rigger->Weight(), 0.0f);
}

TEST_F(SwitcherFixture, AGunWhoseStanceHasNoRigIsRefusedAndTheHeldOneKept) {
  r.switcher->SwitchGun(pistol);
  Gun* held = r.switcher->CurrentGun();
  auto& o = w.CreateObject("Switcher without shotgun rig", &r.root->transform());
  // Kept inactive until its rigs and sockets are set, so it does not start without them.
  o.SetActive(false);
  auto& bare = o.AddComponent<WeaponSwitcher>();
  // Only the handgun rig is supplied, so the shotgun's stance has nothing to use.
  bare.SetRigs(r.handgun.rigger, nullptr, nullptr, nullptr, nullptr);
  bare.SetGunPlaces(r.rightSocket, r.leftSocket);
  o.SetActive(true);
  testing_support::LogCapture log;
  bare.SwitchGun(shotgun);
  EXPECT_EQ(bare.CurrentGun(), nullptr);
  EXPECT_TRUE(log.Contains("cannot equip"));
  // Both switchers share the same sockets, so this also shows that the refusal left the runner's
  // own gun alone.
  EXPECT_EQ(r.switcher->CurrentGun(), held);
}

TEST_F(SwitcherFixture, LockingWithZeroDurationLocksAtOnce) {
  r.switcher->SwitchGun(pistol);
  GunStanceRigger* rig = r.player->Rigger();
  // With duration 0 the routine finishes inside StartRoutine, so the lock can be checked without
  // running a frame.
  rig->StartRoutine(rig->LockWeapon(0));
  EXPECT_TRUE(rig->WeaponLocked());
  rig->UnlockWeapon();
  EXPECT_FALSE(rig->WeaponLocked());
}

}  // namespace
