/*
 * Exercises the runner's movement, duels, death, win and reset in a game world with two tracks in
 * line along +z, 5 units apart. A test normally calls PlaceOn to reset and attach the runner, then
 * StartLevel, and lets frames pass so that ramps, turns and timers advance. Duels are entered
 * either by passing a zone's collider to the player inside a physics step or by running into it,
 * and are left through ContinueMovement. Results are read from the player, the follower that moves
 * it, the animator flags, the gun's swinger and the signals on the bus.
 */
#include "game/movement/Player.h"

#include <gtest/gtest.h>

#include "game/camera/CameraFollowing.h"
#include "game/camera/CameraSwitchingTrigger.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/EnemyAppearingZone.h"
#include "game/enemies/Enemy.h"
#include "tests/game/support/GameFixture.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::GameWorld;
using Rig = Track::CustomRig;

// `w` has to stay the first member: `level` and `transitionTemplate` are initialised from it, and
// members are built in the order they are declared.
struct PlayerFixture : ::testing::Test {
  GameWorld w;
  Level& level = w.MakeLevel();
  SplineTrack& transitionTemplate = w.TransitionTemplate();
  SplineTrack* first = nullptr;
  SplineTrack* second = nullptr;
  GameWorld::Runner r;
  int losses = 0;

  PlayerFixture() {
    first = &w.MakeTrack("First", {{0, 0, 0}, {0, 0, 30}}, Rig::None, 1, &level.transform());
    second = &w.MakeTrack("Second", {{0, 0, 35}, {0, 0, 60}}, Rig::None, 1, &level.transform());
    r = w.MakeRunner(nullptr, &transitionTemplate);
    r.switcher->SwitchGun(w.GunTemplate({.name = "Pistol"}));
    // Counts the signals instead of noting that one came, so a second death of the same runner
    // would show as 2.
    w.bus.Subscribe<TavrinDemo::Signals::Common::LostSignal>(
        std::function<void(const TavrinDemo::Signals::Common::LostSignal&)>([this](auto&) { ++losses; }));
    w.Frame();
  }

  // Puts the runner at the start of `track`, ready for StartLevel. The reset also switches the
  // collider off for the loading time, so tests that rely on real contacts wait 0.3 seconds
  // afterwards.
  void PlaceOn(Track& track) {
    r.player->ResetOnLevelStart();
    r.root->transform().SetPosition(track.StartPoint()->transform().Position());
    r.player->AttachToTrack(track);
    w.Frame();  // the attach completes at the next physics step
  }

  // A duel zone with an enemy at `enemyPosition`, entered inside a physics step.
  ShootingZone& EnterZone(glm::vec3 enemyPosition, bool rigged = false) {
    // Only builds the enemy and the zone; the player learns of the zone when the test calls Enter
    // or moves the zone into the runner's path.
    auto& enemyObject = w.CreateObject("Enemy");
    enemyObject.transform().SetPosition(enemyPosition);
    auto& enemy = enemyObject.AddComponent<Enemy>();
    auto& zoneObject = w.CreateObject("Zone");
    auto& trigger = zoneObject.AddComponent<engine::BoxCollider>();
    trigger.SetIsTrigger(true);
    auto& zone = zoneObject.AddComponent<ShootingZone>();
    zone.SetTargetEnemy(&enemy);
    zone.Rigged = rigged;
    return zone;
  }
  // Calls the player's trigger callback directly, without waiting for physics to find the overlap.
  // The tests wrap it in InStep, so that the first part of a ramp is computed with the physics
  // step's time.
  void Enter(ShootingZone& zone) { r.player->OnTriggerStay(*zone.GetComponent<engine::Collider>()); }
  bool Bool(const char* name) const { return r.animator->GetBool(name); }
};

TEST_F(PlayerFixture, StartLevelRunsAtTheConfiguredSpeedTimesTheTracksModifierFromTheNextStep) {
  struct Case {
    float modifier;
    float speed;
  };
  // With modifier 0 the runner stays in place, yet the running pose is still set: the pose follows
  // StartLevel, not the speed.
  for (const Case c : {Case{1, 15}, Case{0, 0}, Case{2, 30}}) {
    first->speedModifier = c.modifier;
    PlaceOn(*first);
    const glm::vec3 before = r.root->transform().Position();
    r.player->StartLevel();
    EXPECT_TRUE(Bool(Player::kRunning));
    w.Frame();
    EXPECT_EQ(r.follower->FollowSpeed(), c.speed) << c.modifier;
    w.Frames(10);
    // Ten frames of 0.02 seconds are 0.2 seconds, so modifier 2 gives 30 * 0.2 = 6 units, within
    // 0.35.
    EXPECT_NEAR(glm::length(r.root->transform().Position() - before), c.speed * 0.2f, 0.35f) << c.modifier;
  }
}

TEST_F(PlayerFixture, EnteringADuelZoneRampsTheSpeedDownFromHalfSpeedWithinTheCall) {
  PlaceOn(*first);
  r.player->StartLevel();
  w.Frames(3);
  ShootingZone& zone = EnterZone({0, 0, 20});
  // -1 is no speed the ramp can give, so it shows if the step never ran the lambda.
  float withinCall = -1;
  w.InStep([&] {
    Enter(zone);
    withinCall = r.player->CurrentSpeed();
  });
  // Braking starts at half of 15, and the first step of the 0.25 second ramp is taken at once: 7.5
  // * (1 - 0.08) = 6.9.
  EXPECT_NEAR(withinCall, 7.5f * (1 - 0.02f / 0.25f), 1e-4f);
  EXPECT_FALSE(Bool(Player::kRunning));
  EXPECT_FALSE(zone.GetComponent<engine::Collider>()->Enabled());  // entered once per run
  w.RunFor(0.25);
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  EXPECT_EQ(r.follower->FollowSpeed(), 0.0f);
  // The turn takes the preparation time; then the gun sways.
  EXPECT_FALSE(r.swinger->InSwinging());
  // About 0.55 seconds after entry, just past the 0.5 second preparation time, so the turn is over
  // and the sway has begun.
  w.RunFor(0.3);
  EXPECT_TRUE(r.swinger->InSwinging());
  EXPECT_EQ(r.swinger->Target(), &zone.TargetEnemy()->transform());
}

TEST_F(PlayerFixture, AWonDuelRampsBackUpOverThePreparationTimeThenHoldsFullSpeed) {
  PlaceOn(*first);
  r.player->StartLevel();
  ShootingZone& zone = EnterZone({0, 0, 20});
  w.InStep([&] { Enter(zone); });
  // Longer than the 0.5 seconds of preparation: the gun must be swaying, or the tap would be
  // ignored.
  w.RunFor(0.6);
  int bullets = 0;
  r.player->Gun()->Shooted.Subscribe([&](Bullet&) { ++bullets; });
  w.tapButton()->PointerDownHandle();  // the firing tap
  EXPECT_EQ(bullets, 1);
  EXPECT_FALSE(r.swinger->InSwinging());
  w.tapButton()->PointerDownHandle();  // not swinging: ignored
  EXPECT_EQ(bullets, 1);

  std::vector<float> speeds;
  // The speed is read inside the step that starts the ramp, because its first part is applied in
  // the call itself.
  w.InStep([&] {
    r.player->ContinueMovement();
    speeds.push_back(r.player->CurrentSpeed());
  });
  EXPECT_TRUE(Bool(Player::kRunning));
  for (int i = 0; i < 30; ++i) {
    w.Frame();
    speeds.push_back(r.player->CurrentSpeed());
  }
  // One step is 0.02 of 0.5 seconds, or 4% of full speed: 15 * 0.04 = 0.6.
  EXPECT_NEAR(speeds[0], 15 * 0.04f, 1e-4f);
  for (std::size_t i = 1; i < speeds.size(); ++i) EXPECT_GE(speeds[i], speeds[i - 1]);
  // Index 12 is the thirteenth step: 13 * 0.04 = 0.52 of full speed, 7.8. After 25 steps the ramp
  // is complete, and the remaining samples must hold exactly 15.
  EXPECT_NEAR(speeds[12], 15 * 0.52f, 1e-3f);
  EXPECT_EQ(speeds.back(), 15.0f);
}

TEST_F(PlayerFixture, ATracksModifierAppliesThroughTheRampsToo) {
  first->speedModifier = 2;
  PlaceOn(*first);
  r.player->StartLevel();
  ShootingZone& zone = EnterZone({0, 0, 20});
  w.InStep([&] { Enter(zone); });
  for (int i = 0; i < 5; ++i) {
    // Read before the frame, because the follower takes over the speed on the next step.
    // CurrentSpeed leaves the track's modifier out: 6.9 here becomes 13.8 on the follower.
    const float speed = r.player->CurrentSpeed();
    w.Frame();
    EXPECT_NEAR(r.follower->FollowSpeed(), 2 * speed, 1e-3f) << "stop ramp, step " << i;
  }
  w.RunFor(0.6);
  w.InStep([&] { r.player->ContinueMovement(); });
  for (int i = 0; i < 5; ++i) {
    const float speed = r.player->CurrentSpeed();
    w.Frame();
    EXPECT_NEAR(r.follower->FollowSpeed(), 2 * speed, 1e-3f) << "start ramp, step " << i;
  }
}

TEST_F(PlayerFixture, TheHandFollowsTheSideTheEnemyStandsOnAndStraightAheadCountsAsLeft) {
  auto& ladder = w.MakeTrack("Ladder", {{0, 0, 0}, {0, 10, 0}}, Rig::Ladder, 1, &level.transform());
  struct Case {
    glm::vec3 enemy;
    bool leftSide;
  };
  for (const Case c : {Case{{5, 0, 10}, false}, Case{{-5, 0, 10}, true}, Case{{0, 0, 10}, true}}) {
    PlaceOn(ladder);
    // The identity rotation faces +z, so the sign of the enemy's x alone decides the side: 5 is
    // right, -5 is left and 0 counts as left.
    r.root->transform().SetRotation(glm::quat(1, 0, 0, 0));
    // A new zone for each case, since entering one switches its collider off.
    ShootingZone& zone = EnterZone(c.enemy);
    w.InStep([&] { Enter(zone); });
    EXPECT_EQ(Bool(Player::kLeftSide), c.leftSide);
    const auto* socket = c.leftSide ? r.leftSocket : r.rightSocket;
    // The animator flag and the gun's parent have to agree, or the pose would raise one hand while
    // the gun sits in the other.
    EXPECT_EQ(r.player->Gun()->transform().Parent(), &socket->transform());
  }
}

TEST_F(PlayerFixture, OwnBulletsNeverKillButAnEnemysBulletDoes) {
  PlaceOn(*first);
  testing_support::LogCapture log;
  r.player->Gun()->Shoot();
  w.Frame();
  // The bullet is looked for among the scene's root objects, not under the gun that fired it.
  auto bullets = w.RootObjects();
  Bullet* own = nullptr;
  for (auto* o : bullets)
    if (auto* b = o->GetComponent<Bullet>()) own = b;
  ASSERT_NE(own, nullptr);
  // A contact made by hand: the player is given just the object it hit and finds the Bullet on it.
  engine::Collision hit;
  hit.gameObject = &own->gameObject();
  r.player->OnCollisionEnter(hit);
  EXPECT_FALSE(r.player->IsDead());
  EXPECT_TRUE(log.Contains("Runner's self-shot prevented"));

  own->Init(nullptr, 1);  // now someone else's
  r.player->OnCollisionEnter(hit);
  EXPECT_TRUE(r.player->IsDead());
  EXPECT_EQ(losses, 1);
  EXPECT_TRUE(Bool(Player::kDead));
  EXPECT_EQ(r.animator->GetLayerWeight(Player::kHitLayer), 1.0f);
  // The same contact again: the count must stay at 1, so a dead runner sends no second LostSignal.
  r.player->OnCollisionEnter(hit);  // the dead are not killed twice
  EXPECT_EQ(losses, 1);
}

TEST_F(PlayerFixture, AnEnemyBulletInFlightKillsTheRunnerThroughThePhysicsContact) {
  PlaceOn(*first);
  w.RunFor(0.3);  // the collider is back on after the reset
  auto& shooterObject = w.CreateObject("Shooter");
  // Ten units ahead of the runner and turned by 180 degrees, so the gun beneath it fires back
  // along -z.
  shooterObject.transform().SetPosition({0, 0.5f, 10});
  shooterObject.transform().SetEulerAngles({0, 180, 0});
  auto& shooter = shooterObject.AddComponent<testing_support::TestKeeper>();
  Gun& gun = *w.Instantiate(w.GunTemplate({.name = "Enemy gun"}).gameObject(), shooterObject.transform()).GetComponent<Gun>();
  w.Frame();
  // The gun has to have found its keeper among its parents first; that keeper is what makes the
  // bullet someone else's to the runner.
  ASSERT_EQ(gun.Keeper(), &shooter);
  gun.Shoot();
  w.RunFor(0.4);
  EXPECT_TRUE(r.player->IsDead());
  EXPECT_EQ(losses, 1);
}

TEST_F(PlayerFixture, RunningIntoADuelZoneStopsTheRunnerThere) {
  PlaceOn(*first);
  w.RunFor(0.3);  // the collider is back on after the reset
  ShootingZone& zone = EnterZone({2, 0, 25});
  // Centred on z 10 and 1 unit deep, the zone has its near face at 9.5. The runner gets there in
  // about 0.63 seconds, which leaves enough of the 1.5 seconds for the stop and the turn.
  zone.transform().SetPosition({0, 0, 10});
  zone.GetComponent<engine::BoxCollider>()->SetSize({4, 4, 1});
  r.player->StartLevel();
  w.RunFor(1.5);
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  EXPECT_FALSE(zone.GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(zone.CurrentPlayer(), r.player);
  const float z = r.root->transform().Position().z;
  // The lower limit lets the runner's body touch the near face before its centre does. The upper
  // one, 9.5 + 1.875 = 11.375, is generous, since a linear ramp to zero covers only half that
  // distance.
  EXPECT_GT(z, 9.0f);
  EXPECT_LT(z, 9.5f + 7.5f * 0.25f);  // half speed ramped down over a quarter second
  EXPECT_TRUE(r.swinger->InSwinging());
  EXPECT_FALSE(Bool(Player::kLeftSide));  // the enemy stands to the right
}

TEST_F(PlayerFixture, AppearingZonesAndCameraTriggersActOnceWhenEntered) {
  auto& camera = w.CreateObject("Main Camera").AddComponent<CameraFollowing>();
  camera.SwitchToFollowing();  // the level has started: a section switches the view at once
  // Each volume stands apart, far from the runner, so that only the entry made here acts.
  auto& appearObject = w.CreateObject("Appearing zone");
  appearObject.transform().SetPosition({50, 0, 0});
  appearObject.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  auto& appearing = appearObject.AddComponent<EnemyAppearingZone>();
  auto& hidden = w.CreateObject("Hidden enemy");
  appearing.SetTarget(&hidden.AddComponent<Enemy>());
  // Switched off after it became the zone's target, so that entering the zone is what brings it
  // back.
  hidden.SetActive(false);
  auto& anchor = w.CreateObject("Anchor").AddComponent<VerticalCameraAnchor>();
  auto& verticalObject = w.CreateObject("Vertical section");
  verticalObject.transform().SetPosition({100, 0, 0});
  verticalObject.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  auto& vertical = verticalObject.AddComponent<CameraSwitchingTrigger>();
  vertical.SetAnchor(&anchor);
  auto& backObject = w.CreateObject("End of section");
  backObject.transform().SetPosition({150, 0, 0});
  backObject.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  // This trigger gets no anchor, and that is the difference that counts: with an anchor the camera
  // goes to Vertical, without one it returns to Following.
  backObject.AddComponent<CameraSwitchingTrigger>();
  w.Frames(2);
  ASSERT_FALSE(hidden.ActiveSelf());
  ASSERT_EQ(camera.CurrentState(), CameraFollowing::State::Following);

  w.InStep([&] { r.player->OnTriggerStay(*appearObject.GetComponent<engine::Collider>()); });
  EXPECT_TRUE(hidden.ActiveSelf());
  EXPECT_FALSE(appearObject.GetComponent<engine::Collider>()->Enabled());

  w.InStep([&] { r.player->OnTriggerStay(*verticalObject.GetComponent<engine::Collider>()); });
  EXPECT_FALSE(verticalObject.GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(camera.CurrentState(), CameraFollowing::State::Vertical);
  EXPECT_EQ(camera.SwitchingTrigger(), &vertical);

  w.InStep([&] { r.player->OnTriggerStay(*backObject.GetComponent<engine::Collider>()); });
  EXPECT_FALSE(backObject.GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(camera.CurrentState(), CameraFollowing::State::Following);
  EXPECT_EQ(camera.SwitchingTrigger(), nullptr);
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);  // none of these is a duel
}

TEST_F(PlayerFixture, AWinStopsARunningRampAtOnceAndForGood) {
  PlaceOn(*first);
  r.player->StartLevel();
  ShootingZone& zone = EnterZone({0, 0, 20});
  w.InStep([&] { Enter(zone); });
  w.RunFor(0.6);
  w.InStep([&] { r.player->ContinueMovement(); });
  w.Frames(5);
  ASSERT_GT(r.player->CurrentSpeed(), 0.0f);
  w.bus.Broadcast<TavrinDemo::Signals::Common::WinSignal>();
  // Checked with no frame in between: the win stops the ramp within the broadcast, not at the next
  // step.
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  EXPECT_FALSE(Bool(Player::kRunning));
  EXPECT_FALSE(r.player->AbleToMove());
  w.Frames(40);
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  // A duel can end after the win, so a late call to continue must leave the speed at 0 as well.
  r.player->ContinueMovement();
  w.Frames(40);
  EXPECT_EQ(r.player->CurrentSpeed(), 0.0f);
  EXPECT_EQ(r.player->Rigger()->Weight(), 0.0f);  // the aim was released over one second
}

TEST_F(PlayerFixture, AResetOnARopeLeavesTheRopePoseUntilTheNextTransition) {
  auto& rope = w.MakeTrack("Rope", {{0, 5, 0}, {0, 5, 3}}, Rig::Rope, 1, &level.transform());
  PlaceOn(rope);
  EXPECT_TRUE(Bool(Player::kRope));
  r.player->ResetOnLevelStart();
  // The reset clears the running pose but leaves the rope pose. Attaching to a track without a
  // rope does not clear it either; the start of the next transition does.
  EXPECT_TRUE(Bool(Player::kRope));
  EXPECT_FALSE(Bool(Player::kRunning));
  r.root->transform().SetPosition(first->StartPoint()->transform().Position());
  r.player->AttachToTrack(*first);
  EXPECT_TRUE(Bool(Player::kRope));
  r.player->StartLevel();
  // The first track takes 30 / 15 = 2 seconds and the 5 unit transition a third of a second more,
  // so at 2.2 seconds the runner is still on the transition.
  w.RunFor(2.2);  // the end of the first track starts the transition
  EXPECT_EQ(r.player->CurrentTrack(), r.player->TransitionTrack());
  EXPECT_FALSE(Bool(Player::kRope));
}

TEST_F(PlayerFixture, TheTransitionTrackIsMadeOncePerCharacterAndReusedAcrossResets) {
  SplineTrack* transition = r.player->TransitionTrack();
  ASSERT_NE(transition, nullptr);
  // The track has no parent, so it does not move along with the runner that travels on it.
  EXPECT_EQ(transition->transform().Parent(), nullptr);
  PlaceOn(*first);
  PlaceOn(*second);
  PlaceOn(*first);
  EXPECT_EQ(r.player->TransitionTrack(), transition);
  std::size_t transitions = 0;
  // Each comparison adds 0 or 1, so a reset that made another transition track would give a count
  // above 1.
  for (auto* o : w.RootObjects()) transitions += o->Name() == "Transition track";
  EXPECT_EQ(transitions, 1u);
}

TEST_F(PlayerFixture, TheRunGoesFromTrackToTransitionToTheNextTrack) {
  PlaceOn(*first);
  EXPECT_EQ(r.player->NextTrack(), second);
  SplineTrack* transition = r.player->TransitionTrack();
  // Attaching already lays the transition from the first track's end to the second's start; the
  // run has not begun yet.
  EXPECT_EQ(transition->StartPoint()->transform().Position(), glm::vec3(0, 0, 30));
  EXPECT_EQ(transition->EndPoint()->transform().Position(), glm::vec3(0, 0, 35));
  r.player->StartLevel();
  std::vector<Track*> seen{r.player->CurrentTrack()};
  for (int i = 0; i < 200; ++i) {
    w.Frame();
    // Records changes only and passes over null, so a moment without a track adds no entry.
    if (r.player->CurrentTrack() && r.player->CurrentTrack() != seen.back()) seen.push_back(r.player->CurrentTrack());
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], first);
  EXPECT_EQ(seen[1], transition);
  EXPECT_EQ(seen[2], second);
}

// Errors logged since `log` began.
std::vector<std::string> Errors(const testing_support::LogCapture& log) {
  std::vector<std::string> errors;
  // The types and the lines are parallel lists: index i in both is the same message.
  for (std::size_t i = 0; i < log.Lines().size(); ++i)
    if (log.types[i] == engine::LogType::Error) errors.push_back(log.Lines()[i]);
  return errors;
}

// From the second track's end the nearest start is the first track's, behind the runner: the
// way must not lead back there, or a level whose last enemy still stands loops for ever.
TEST_F(PlayerFixture, TheLastTrackEndsTheRunStandingStillAndNeverLeadsBackIntoAnEarlierTrack) {
  testing_support::LogCapture log;
  PlaceOn(*first);
  r.player->StartLevel();
  std::vector<Track*> seen{r.player->CurrentTrack()};
  // 400 frames are 8 seconds, twice what the 60 units take, so a way back to the first track would
  // have time to appear as a fourth entry.
  for (int i = 0; i < 400; ++i) {
    w.Frame();
    if (r.player->CurrentTrack() && r.player->CurrentTrack() != seen.back()) seen.push_back(r.player->CurrentTrack());
  }
  EXPECT_EQ(seen, (std::vector<Track*>{first, r.player->TransitionTrack(), second}));
  EXPECT_EQ(r.player->CurrentTrack(), nullptr);
  EXPECT_NEAR(glm::distance(r.root->transform().Position(), glm::vec3(0, 0, 60)), 0, 0.5f);
  EXPECT_FALSE(Bool(Player::kRunning));
  // Nothing in this level wins it: ending there unwon is a fault of the level, said once.
  EXPECT_EQ(Errors(log), std::vector<std::string>{"Runner: the run ends at the end of Second, and level 'Level' is not won"});
}

// A level of one track, won before the runner reaches its end (the tutorial's finish): its
// start and its run log no error, a restart neither.
TEST_F(PlayerFixture, ASingleTrackLevelWonBeforeItsEndLogsNoError) {
  // With the second track inactive, the first one has no track to lead on to.
  second->gameObject().SetActive(false);
  testing_support::LogCapture log;
  // The second pass covers the restart: PlaceOn must undo the win of the first pass, with no error
  // logged.
  for (int run = 0; run < 2; ++run) {
    PlaceOn(*first);
    r.player->StartLevel();
    // One second takes the runner to about half of the 30 units. Unless the win stopped it, the
    // next 3 seconds would carry it past the end and log the error.
    w.RunFor(1.0);
    w.bus.Broadcast<TavrinDemo::Signals::Common::WinSignal>();
    w.RunFor(3.0);
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(Errors(log).empty()) << Errors(log).front();
}

TEST_F(PlayerFixture, TheColliderIsOffForTheLoadingTimeAfterAReset) {
  r.player->ResetOnLevelStart();
  EXPECT_FALSE(r.collider->Enabled());
  // The loading time is 0.25 seconds: the collider is still off at 0.2 and back on at 0.3.
  w.RunFor(0.2);
  EXPECT_FALSE(r.collider->Enabled());
  w.RunFor(0.1);
  EXPECT_TRUE(r.collider->Enabled());
}

}  // namespace

namespace {

// Builds its own world because the fixture's constructor already runs a frame, and the case here
// is an attachment made before that. The first frame's set-up must not drop the track.
TEST(PlayerBeforeItsFirstFrame, AnAttachMadeBeforeTheFirstFrameIsKept) {
  GameWorld w;
  Level& level = w.MakeLevel();
  auto& track = w.MakeTrack("First", {{0, 0, 0}, {0, 0, 30}}, Track::CustomRig::None, 1, &level.transform());
  w.MakeTrack("Second", {{0, 0, 35}, {0, 0, 60}}, Track::CustomRig::None, 1, &level.transform());
  GameWorld::Runner r = w.MakeRunner(nullptr, &w.TransitionTemplate());
  // A level placed in the scene hands the runner its first track in this window.
  r.player->AttachToTrack(track);
  w.Frame();
  EXPECT_EQ(r.follower->GetSpline(), track.GetComponent<engine::Spline>());
  r.player->StartLevel();
  w.RunFor(0.5);
  // Half a second at 15 units a second is 7.5 units; 5 leaves room for the steps the start takes.
  EXPECT_GT(r.root->transform().Position().z, 5.0f);
}

}  // namespace

namespace {

TEST_F(PlayerFixture, AResetDuringTheTurnTowardAnEnemyLetsTheSwingerGoOfIt) {
  PlaceOn(*first);
  // The enemy stands well to the side, so the aim has a visible turn to make and a leftover
  // rotation would show.
  ShootingZone& zone = EnterZone({8, 0, 10});
  w.InStep([&] { Enter(zone); });
  // Five frames are 0.1 of the turn's 0.5 seconds.
  w.Frames(5);  // still turning: the swinger holds the aim point off the enemy
  ASSERT_FALSE(r.swinger->InSwinging());
  ASSERT_NE(r.swinger->Target(), nullptr);
  // PlaceOn begins with the reset under test, which must release the target and also cancel the
  // sway waiting at the end of the turn.
  PlaceOn(*first);
  w.Frames(5);
  EXPECT_EQ(r.swinger->Target(), nullptr);
  EXPECT_EQ(r.swinger->CurrentAngleOffset(), 0.0f);
  // The anchor is back at its neutral rotation, not turned toward the old enemy.
  EXPECT_NEAR(glm::dot(r.anchor->transform().Forward(), r.root->transform().Forward()), 1.0f, 1e-5f);
  w.RunFor(1.0);  // the end of the old turn starts no sway
  EXPECT_FALSE(r.swinger->InSwinging());
}

}  // namespace
