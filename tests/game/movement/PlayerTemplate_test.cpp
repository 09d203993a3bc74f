// The shipped runner template on a chain of three tracks: a normal track, a ladder and a
// jumpsuit flight, from start to end at the configured speed.

#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/support/GameFixture.h"

namespace {

using testing_support::GameWorld;
using Rig = Track::CustomRig;

// A game world with an asset database as one of its systems. The render components are registered
// first, so that templates using them can be built from their files.
struct TemplateWorld : ::testing::Test {
  GameWorld w;
  engine::AssetDatabase* db = nullptr;
  TemplateWorld() {
    engine::RegisterRenderComponents();
    db = &w.AddSystem<engine::AssetDatabase>(w);
  }
};

// Loads the data by path and pins the values that the movement and shooting rules depend on. A
// path that fails is reported by name, and the loop goes on to the next.
TEST_F(TemplateWorld, EveryShippedTemplateAndConfigurationLoads) {
  for (const char* path : {"prefabs/player.json", "prefabs/transition_track.json", "prefabs/bullet.json", "prefabs/laser_beam.json",
                           "prefabs/guns/pistol.json", "prefabs/guns/shotgun.json", "prefabs/guns/rifle.json"})
    EXPECT_NO_THROW(db->LoadTemplate(path)) << path;
  auto player = db->LoadConfig<PlayerConfig>("configs/player_config.json");
  EXPECT_EQ(player->MovementSpeed, 15.0f);
  EXPECT_EQ(player->DisablingTimeWhileLoading, 0.25f);
  auto slow = db->LoadConfig<SlowMotionConfig>("configs/slow_motion_config.json");
  EXPECT_EQ(slow->shootingPrepareDuration, 0.5f);
  EXPECT_EQ(slow->movementStopDuration, 0.25f);
  auto swing = db->LoadConfig<SwingingConfig>("configs/swinging_config.json");
  EXPECT_EQ(swing->SwingAngleAmplitude, 30.0f);
  EXPECT_EQ(swing->SwingSpeed, 25.0f);

  // Three firing patterns in three stances: one bullet; three at once with spread; three in a queue.
  struct Pattern {
    const char* path;
    WeaponSwitcher::GunStance stance;
    std::int32_t bullets;
    // These compare signs, not amounts: `spread` means a spread angle above zero, `queued` a delay
    // between bullets above zero. The rifle has both, the shotgun spread alone, the pistol
    // neither.
    bool spread, queued;
  };
  for (const Pattern p : {Pattern{"configs/guns/pistol.json", WeaponSwitcher::GunStance::Handgun, 1, false, false},
                          Pattern{"configs/guns/shotgun.json", WeaponSwitcher::GunStance::Shotgun, 3, true, false},
                          Pattern{"configs/guns/rifle.json", WeaponSwitcher::GunStance::AssaultRiffle, 3, true, true}}) {
    auto gun = db->LoadConfig<GunConfig>(p.path);
    EXPECT_EQ(gun->gunStance, p.stance) << p.path;
    EXPECT_EQ(gun->bulletsCount, p.bullets) << p.path;
    EXPECT_EQ(gun->speadAngle > 0, p.spread) << p.path;
    EXPECT_EQ(gun->inQueueBulletDelay > 0, p.queued) << p.path;
    EXPECT_NE(gun->bulletSampler.Get(), nullptr) << p.path;
    // Either kind of animator asset is enough for a gun.
    EXPECT_TRUE(gun->animatorController || gun->animatorOverrider) << p.path;
  }
}

TEST_F(TemplateWorld, TheRunnerTemplateRunsANormalTrackALadderAndAJumpsuitFlight) {
  // The tracks do not touch: each gap, from z 15 to 18 and at height 8 from z 18 to 21, is 3 units
  // long. The player's transition track bridges them, so three tracks make a run of five legs.
  Level& level = w.MakeLevel();
  auto& normal = w.MakeTrack("Street", {{0, 0, 0}, {0, 0, 15}}, Rig::None, 1, &level.transform());
  auto& ladder = w.MakeTrack("Ladder", {{0, 0, 18}, {0, 8, 18}}, Rig::Ladder, 1, &level.transform());
  auto& flight = w.MakeTrack("Flight", {{0, 8, 21}, {0, 8, 51}}, Rig::Jumpsuit, 1, &level.transform());

  engine::GameObject& copy = w.Instantiate(db->LoadTemplate("prefabs/player.json"));
  Player& player = *copy.GetComponent<Player>();
  // The bus, level manager and tap button are handed over before the first frame runs.
  player.SetCollaborators(&w.bus, w.levelManager, w.tapButton());
  w.Frame();
  // OnEquip is called on the pistol template's Gun. The gun in use is then asked of the player,
  // and must exist before its child is looked up.
  db->LoadTemplate("prefabs/guns/pistol.json").GetComponent<Gun>()->OnEquip(player);
  engine::Animator& animator = *player.GetAnimator();
  Gun* gun = player.Gun();
  ASSERT_NE(gun, nullptr);
  engine::GameObject* fakeHand = gun->gameObject().transform().Find("Fake hand") ? &gun->transform().Find("Fake hand")->gameObject()
                                                                                 : nullptr;
  ASSERT_NE(fakeHand, nullptr);
  // The rig of the pistol stance, kept to show later that the ladder brings a different one.
  GunStanceRigger* stanceRig = player.Rigger();
  ASSERT_NE(player.GetJumpsuite(), nullptr);
  EXPECT_EQ(player.GetJumpsuite()->transform().LocalScale(), glm::vec3(0));  // hidden until unpacked

  // Level start: placed on the first track, then the run begins.
  player.ResetOnLevelStart();
  copy.transform().SetPosition(normal.StartPoint()->transform().Position());
  player.AttachToTrack(normal);
  w.Frame();
  player.StartLevel();
  EXPECT_TRUE(animator.GetBool(Player::kRunning));

  struct Visit {
    Track* track;
    double at;
  };
  // One entry per change of track, with the time it was noticed, so visits[i].at is when leg i
  // began. A null track is recorded only after five legs, as the end of the run; an earlier null
  // is passed over.
  std::vector<Visit> visits{{&normal, w.time().TimeSinceStart()}};
  // The flags that start false are joined with |=, so one matching frame is enough.
  // `poseClearedOnTransition` starts true and is joined with &=, so a single bad frame fails it.
  bool sawLadderPose = false, sawFlightPose = false, fakeHandHiddenOnLadder = false, ladderRigOnLadder = false;
  bool sameRigInFlight = false, suitOpenInFlight = false, poseClearedOnTransition = true;
  // Climbing keeps the body upright and its heading (the street's +z); the flight faces its way again.
  float lowestUpOnLadder = 1, climbHeading = 0, flightHeading = 0;
  GunStanceRigger* rigBeforeFlight = nullptr;
  const double startTime = w.time().TimeSinceStart();
  // The route is 59 units, about 3.9 seconds at 15 units a second, or some 197 frames of 0.02
  // seconds. The limit of 400 leaves room and still ends a run that gets stuck.
  for (int i = 0; i < 400 && visits.size() < 6; ++i) {
    w.Frame();
    Track* now = player.CurrentTrack();
    // The flight is the level's last track: the run ends at its end.
    if (now != visits.back().track && (now || visits.size() == 5)) visits.push_back({now, w.time().TimeSinceStart()});
    if (now == &ladder) {
      sawLadderPose |= animator.GetBool(Player::kLadder);
      fakeHandHiddenOnLadder |= !fakeHand->ActiveSelf();
      ladderRigOnLadder |= player.Rigger() != stanceRig;
      lowestUpOnLadder = std::min(lowestUpOnLadder, copy.transform().Up().y);
      climbHeading = copy.transform().Forward().z;
    }
    if (now == &flight) {
      sawFlightPose |= animator.GetBool(Player::kJumpsuite);
      suitOpenInFlight |= player.GetJumpsuite()->Opened();
      // A jumpsuit track keeps whichever rig came before it (here the ladder's).
      sameRigInFlight |= player.Rigger() == rigBeforeFlight;
      flightHeading = copy.transform().Forward().z;
    }
    // Four visits mean the second transition, between ladder and flight. The value is refreshed on
    // its frames, so the last rig before the flight remains.
    if (now == player.TransitionTrack() && visits.size() == 4) rigBeforeFlight = player.Rigger();
    // More than two visits skips the first transition, which follows the normal track and has no
    // ladder or jumpsuit pose to clear.
    if (now == player.TransitionTrack() && visits.size() > 2)
      poseClearedOnTransition &= !animator.GetBool(Player::kLadder) && !animator.GetBool(Player::kJumpsuite) &&
                                 fakeHand->ActiveSelf();
  }
  // Six entries are needed because the checks below index visits up to 5; ASSERT stops the test
  // before they read past the end.
  ASSERT_GE(visits.size(), 6u);
  SplineTrack* transition = player.TransitionTrack();
  // The same transition track serves both gaps. The closing null means the runner is on no track
  // once the flight ends.
  const std::vector<Track*> expected = {&normal, transition, &ladder, transition, &flight, nullptr};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(visits[i].track, expected[i]) << i;

  // 15 + 3 + 8 + 3 + 30 units at 15 units a second, plus a physics step per attachment.
  const double lengths[] = {15, 3, 8, 3, 30};
  // Ideal arrival times after the start: 1.0, 1.2, 1.73, 1.93 and 3.93 seconds. The tolerance
  // grows by one 0.02 second step per leg, from 0.04 to 0.12, because attachment delays add up.
  double t = startTime;
  for (std::size_t i = 0; i < 5; ++i) {
    t += lengths[i] / 15.0;
    EXPECT_NEAR(visits[i + 1].at, t, 0.02 * static_cast<double>(i + 2)) << i;
  }
  EXPECT_TRUE(sawLadderPose);
  EXPECT_TRUE(fakeHandHiddenOnLadder);
  EXPECT_TRUE(ladderRigOnLadder);
  EXPECT_GT(lowestUpOnLadder, 0.99f);
  EXPECT_GT(climbHeading, 0.99f);
  EXPECT_GT(flightHeading, 0.99f);
  EXPECT_TRUE(sawFlightPose);
  EXPECT_TRUE(suitOpenInFlight);
  EXPECT_TRUE(sameRigInFlight);
  EXPECT_TRUE(poseClearedOnTransition);
  // The flight ended the run: the suit is packed, the pose cleared, the runner stands.
  EXPECT_FALSE(player.GetJumpsuite()->Opened());
  EXPECT_FALSE(animator.GetBool(Player::kJumpsuite));
  EXPECT_NEAR(glm::length(copy.transform().Position() - glm::vec3(0, 8, 51)), 0.0f, 0.5f);
  EXPECT_FALSE(animator.GetBool(Player::kRunning));
}

}  // namespace
