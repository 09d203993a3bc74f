/*
 * Drives a runner along spline tracks frame by frame and checks the handover between track, player
 * and follower. Attaching gives the follower its spline at once but leaves it disabled; the next
 * step enables it at percent 0 and raises TrackStart, and reaching the end raises TrackEnd. The
 * tests therefore run a frame after attaching before they set a speed or expect movement. Tween
 * tracks throw instead and leave the follower as it was.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"
#include "game/movement/Player.h"
#include "game/movement/SplineTrack.h"
#include "game/movement/TweenTrack.h"
#include "tests/support/TestWorld.h"

namespace {

struct TrackFixture : ::testing::Test {
  testing_support::TestWorld world;
  engine::GameObject& runner = world.CreateObject("Runner");
  engine::SplineFollower& follower = runner.AddComponent<engine::SplineFollower>();
  Player& player = runner.AddComponent<Player>();

  TrackFixture() { world.Frame(); }  // the player finds its follower before its first frame

  SplineTrack& MakeTrack(const char* name, glm::vec3 from, glm::vec3 to) {
    auto& o = world.CreateObject(name);
    auto& start = world.CreateObject(std::string(name) + " start", &o.transform());
    auto& end = world.CreateObject(std::string(name) + " end", &o.transform());
    // The marker objects and the spline get the same two positions, so the track's ends and the
    // path between them agree.
    start.transform().SetPosition(from);
    end.transform().SetPosition(to);
    auto& spline = o.AddComponent<engine::Spline>();
    spline.SetPoints({from, to});
    auto& track = o.AddComponent<SplineTrack>();
    track.SetPoints(&start, &end);
    track.SetSpline(&spline);
    return track;
  }
};

TEST_F(TrackFixture, TrackStartComesOneStepAfterAttachWithTheFollowerEnabledAtTheStart) {
  auto& track = MakeTrack("A", {0, 0, 0}, {0, 0, 10});
  follower.SetEnabled(false);
  int starts = 0;
  bool enabledAtStart = false;
  // Percent -1 lies outside the follower's range, so reading 0.0 later proves that the handler ran
  // and saw the start.
  double percentAtStart = -1;
  track.TrackStart.Subscribe([&] {
    ++starts;
    enabledAtStart = follower.Enabled();
    percentAtStart = follower.Percent();
  });

  track.Attach(player);
  EXPECT_EQ(follower.GetSpline(), track.GetSpline());  // within the call
  EXPECT_FALSE(follower.Enabled());
  EXPECT_EQ(starts, 0);

  world.Frame();
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(enabledAtStart);
  EXPECT_EQ(percentAtStart, 0.0);
  world.Frames(3);
  EXPECT_EQ(starts, 1);
}

TEST_F(TrackFixture, DetachThenAttachLeavesTheFollowerOffHoldingTheNewSplineForOneStep) {
  auto& first = MakeTrack("A", {0, 0, 0}, {0, 0, 10});
  auto& second = MakeTrack("B", {0, 0, 10}, {5, 0, 20});
  first.Attach(player);
  world.Frame();
  follower.SetFollowSpeed(10);
  // Five steps at speed 10 cover about 1 of the track's 10 units, so the runner is clearly under
  // way when the tracks are swapped.
  world.Frames(5);
  ASSERT_GT(follower.Percent(), 0.0);

  first.Disattach(player);
  second.Attach(player);
  EXPECT_FALSE(follower.Enabled());
  EXPECT_EQ(follower.GetSpline(), second.GetSpline());

  world.Frame();
  EXPECT_TRUE(follower.Enabled());
  EXPECT_EQ(follower.GetSpline(), second.GetSpline());
  EXPECT_EQ(follower.Percent(), 0.0);
  EXPECT_NEAR(runner.transform().Position().z, 10.0f, 1e-4f);
}

TEST_F(TrackFixture, TrackEndIsRaisedOnceWhenTheFollowerReachesTheEnd) {
  auto& track = MakeTrack("A", {0, 0, 0}, {0, 0, 1});
  int ends = 0;
  track.TrackEnd.Subscribe([&] { ++ends; });
  track.Attach(player);
  world.Frame();
  follower.SetFollowSpeed(10);  // 0.2 units per step: the end within five steps
  // Four steps reach 0.8 of the 1 unit, just short of the end; the ten that follow go well past
  // it, so a repeated report would show up in the count.
  world.Frames(4);
  EXPECT_EQ(ends, 0);
  world.Frames(10);
  EXPECT_EQ(ends, 1);

  // A fresh attachment reports its own end.
  track.Disattach(player);
  world.Frame();
  track.Attach(player);
  // The first of these frames enables the follower again; the remaining nine are enough for the
  // five steps the track needs at the speed set earlier.
  world.Frames(10);
  EXPECT_EQ(ends, 2);
}

TEST_F(TrackFixture, TrackEndHandlerWithoutSubscribersDoesNothing) {
  auto& track = MakeTrack("A", {0, 0, 0}, {0, 0, 1});
  EXPECT_NO_THROW(track.TrackEndHandler());
  int ends = 0;
  track.TrackEnd.Subscribe([&] { ++ends; });
  track.TrackEndHandler();
  EXPECT_EQ(ends, 1);
}

TEST_F(TrackFixture, MissingPointsAreReportedAtCreationNamingTheTrack) {
  testing_support::LogCapture log;
  auto& o = world.CreateObject("Broken track");
  // The object is active, so creation and its checks run inside AddComponent and the log can be
  // read without a frame.
  o.AddComponent<SplineTrack>();
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].find("Broken track"), std::string::npos);
  EXPECT_NE(log.Lines()[0].find("start point is null"), std::string::npos);
  EXPECT_NE(log.Lines()[1].find("end point is null"), std::string::npos);
  EXPECT_EQ(log.types[0], engine::LogType::Error);
}

TEST_F(TrackFixture, TweenTracksRefuseToCarryTheRunner) {
  auto& o = world.CreateObject("Tween");
  auto& track = o.AddComponent<TweenTrack>();
  follower.SetEnabled(true);
  EXPECT_THROW(track.Attach(player), std::logic_error);
  EXPECT_THROW(track.Disattach(player), std::logic_error);
  EXPECT_TRUE(follower.Enabled());
  EXPECT_EQ(follower.GetSpline(), nullptr);
}

}  // namespace
