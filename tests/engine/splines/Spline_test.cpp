#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"
#include "tests/support/TestWorld.h"

using engine::Spline;
using engine::SplineFollower;
using testing_support::TestWorld;

namespace {

// Arc length measured independently of the spline's own table: a dense polyline over the raw
// curve parameter, with the cumulative length at every sample.
struct Reference {
  std::vector<glm::vec3> points;
  std::vector<double> length;

  explicit Reference(const Spline& s, int samples = 200000) {
    const double segs = static_cast<double>(s.SegmentCount());
    double total = 0;
    for (int i = 0; i <= samples; ++i) {
      const glm::vec3 p = s.EvaluateAtParameter(segs * i / samples);
      if (!points.empty()) total += glm::length(glm::dvec3(p) - glm::dvec3(points.back()));
      points.push_back(p);
      length.push_back(total);
    }
  }
  double Total() const { return length.back(); }
  // Arc length from the start to the sample nearest to `p`.
  double DistanceAt(const glm::vec3& p) const {
    std::size_t best = 0;
    float bestD = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
      const float d = glm::length(points[i] - p);
      if (d < bestD) bestD = d, best = i;
    }
    return length[best];
  }
};

struct Rig {
  TestWorld world;
  engine::GameObject& path = world.CreateObject("Path");
  Spline& spline = path.AddComponent<Spline>();
  engine::GameObject& mover = world.CreateObject("Mover");
  SplineFollower& follower = mover.AddComponent<SplineFollower>();
};

}  // namespace

TEST(Spline, PassesThroughEveryControlPointAndIsMeasuredByArcLength) {
  TestWorld world;
  auto& go = world.CreateObject("Path");
  go.transform().SetPosition({10, 0, -4});  // points are local to the spline's object
  auto& s = go.AddComponent<Spline>();
  const std::vector<glm::vec3> pts = {{0, 0, 0}, {1, 0, 0.2f}, {6, 2, 3}, {6.5f, 2, 9}, {-2, 0, 12}};
  s.SetPoints(pts);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const glm::vec3 at = s.EvaluateAtParameter(static_cast<double>(i));
    EXPECT_NEAR(glm::length(at - (pts[i] + glm::vec3(10, 0, -4))), 0.0f, 1e-4f) << "point " << i;
  }

  const Reference ref(s);
  EXPECT_NEAR(s.Length(), ref.Total(), 1e-3);
  for (double percent : {0.0, 0.05, 0.3, 0.5, 0.77, 0.999, 1.0}) {
    const glm::vec3 p = s.EvaluatePosition(percent);
    EXPECT_NEAR(ref.DistanceAt(p), percent * ref.Total(), 2e-3) << "percent " << percent;
  }
}

TEST(SplineFollower, MovesExactlyTheFollowSpeedAlongUnevenlySpacedPoints) {
  // Uneven spacing on a straight line: a curve followed by its raw parameter would speed up
  // and slow down between the points; by arc length the follower covers speed * t exactly.
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, {12, 0, 0}});
  r.follower.SetSpline(&r.spline);
  r.follower.SetFollowSpeed(3);
  for (int step = 1; step <= 150; ++step) {
    r.world.Frame();
    const float expected = std::min(3.0f * 0.02f * static_cast<float>(step), 12.0f);
    ASSERT_NEAR(r.mover.transform().Position().x, expected, 1e-4f) << "step " << step;
    ASSERT_NEAR(r.mover.transform().Position().y, 0.0f, 1e-5f);
  }
}

TEST(SplineFollower, CoversTheFollowSpeedPerSecondOnACurvedPath) {
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {2, 0, 3}, {0, 1, 6}, {-4, 0, 7}, {-6, 0, 2}});
  const Reference ref(r.spline);
  r.follower.SetSpline(&r.spline);
  r.follower.SetFollowSpeed(7.5f);
  for (int step = 1; step * 0.02 * 7.5 < ref.Total(); step += 7) {
    r.world.Frames(step == 1 ? 1 : 7);
    EXPECT_NEAR(ref.DistanceAt(r.mover.transform().Position()), 7.5 * 0.02 * step, 2e-3) << "step " << step;
    // It faces along the path.
    const glm::vec3 dir = r.spline.EvaluateDirection(r.follower.Percent());
    EXPECT_GT(glm::dot(r.mover.transform().Forward(), dir), 0.9999f);
  }
}

TEST(SplineFollower, ReportsTheEndOncePerAttachment) {
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {0, 0, 1}});
  int followerEnds = 0, splineEnds = 0;
  r.follower.EndReached.Subscribe([&] { ++followerEnds; });
  r.spline.EndReached.Subscribe([&](SplineFollower& f) {
    EXPECT_EQ(&f, &r.follower);
    ++splineEnds;
  });
  r.follower.SetSpline(&r.spline);
  r.follower.SetFollowSpeed(10);  // 0.2 per step: the end in the fifth step
  r.world.Frames(4);
  EXPECT_EQ(followerEnds, 0);
  r.world.Frame();
  EXPECT_EQ(followerEnds, 1);
  EXPECT_EQ(splineEnds, 1);
  EXPECT_NEAR(r.mover.transform().Position().z, 1.0f, 1e-6f);

  // Standing at the end, going back and forth or re-assigning the same spline: still once.
  r.world.Frames(5);
  r.follower.SetPercent(0.5);
  r.follower.SetSpline(&r.spline);
  r.world.Frames(5);
  EXPECT_EQ(followerEnds, 1);

  // A new attachment reports again.
  r.follower.SetSpline(nullptr);
  r.follower.SetSpline(&r.spline);
  EXPECT_EQ(r.follower.Percent(), 0.0);
  r.world.Frames(10);
  EXPECT_EQ(followerEnds, 2);
  EXPECT_EQ(splineEnds, 2);
}

TEST(SplineFollower, SetPercentFiresTriggerPointsBetweenOldAndNewOnlyWhenAsked) {
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {0, 0, 10}});
  r.spline.AddTrigger(0.75f, "c");
  r.spline.AddTrigger(0.25f, "a");
  r.spline.AddTrigger(0.5f, "b");
  r.spline.AddTrigger(1.0f, "end");
  std::string fired, onSpline;
  r.follower.TriggerPassed.Subscribe([&](const engine::SplineTrigger& t) { fired += t.name; });
  r.spline.TriggerPassed.Subscribe([&](SplineFollower&, const engine::SplineTrigger& t) { onSpline += t.name; });
  int ends = 0;
  r.follower.EndReached.Subscribe([&] { ++ends; });
  r.follower.SetSpline(&r.spline);

  struct Case {
    double percent;
    bool fire;
    const char* expected;
  };
  const Case cases[] = {
      {0.5, true, "ab"},   // (0, 0.5]: the point at the new percent counts
      {0.5, true, ""},     // no change, nothing passed
      {0.1, true, "a"},    // backward: the point it stood on was passed on the way there
      {0.8, false, ""},    // placement only
      {0.2, true, "cba"},  // backward, in the order passed
      {1.0, true, "abcend"},
  };
  for (const Case& c : cases) {
    fired.clear();
    onSpline.clear();
    r.follower.SetPercent(c.percent, c.fire, false);
    EXPECT_EQ(fired, c.expected) << "to " << c.percent;
    EXPECT_EQ(onSpline, c.expected) << "to " << c.percent;
    EXPECT_NEAR(r.mover.transform().Position().z, 10 * c.percent, 1e-5) << "placed at once";
  }
  EXPECT_EQ(ends, 1) << "putting it at the end with triggers on reports the end";

  // The follower's own motion always fires what it passes.
  r.follower.SetSpline(nullptr);
  r.follower.SetSpline(&r.spline);
  fired.clear();
  r.follower.SetFollowSpeed(100);  // 2 units a step
  r.world.Frames(2);
  EXPECT_EQ(fired, "a");
  r.world.Frames(3);
  EXPECT_EQ(fired, "abcend");
  EXPECT_EQ(ends, 2);
  EXPECT_THROW(r.follower.SetPercent(std::nan("")), std::invalid_argument);
}

TEST(SplineFollower, DisabledItHoldsItsSplineAndDoesNotMove) {
  // The track hand-over: detach (disable, clear), attach another (assign), and one physics
  // step later enable and put it at the start.
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {0, 0, 10}});
  auto& other = r.world.CreateObject("Other").AddComponent<Spline>();
  other.SetPoints({{5, 0, 0}, {5, 0, 4}});
  r.follower.SetSpline(&r.spline);
  r.follower.SetFollowSpeed(5);
  r.world.Frames(10);
  EXPECT_NEAR(r.mover.transform().Position().z, 1.0f, 1e-5f);

  r.follower.SetEnabled(false);
  r.follower.SetSpline(nullptr);
  r.follower.SetSpline(&other);
  r.world.Frame();
  EXPECT_EQ(r.follower.GetSpline(), &other);
  EXPECT_NEAR(r.mover.transform().Position().z, 1.0f, 1e-5f) << "disabled: stays where it was";
  r.follower.SetEnabled(true);
  r.follower.SetPercent(0, false, false);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(5, 0, 0)), 0.0f, 1e-5f);
  r.follower.SetFollowSpeed(0);
  r.world.Frames(3);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(5, 0, 0)), 0.0f, 1e-5f) << "speed 0 holds it";
  r.follower.SetFollowSpeed(-5);
  r.world.Frame();
  EXPECT_EQ(r.follower.Percent(), 0.0) << "backward it stops at the start";
}

TEST(SplineFollower, EndPointsFollowTheirObjectsWhenTheyMove) {
  Rig r;
  auto& start = r.world.CreateObject("Start");
  auto& end = r.world.CreateObject("End");
  start.transform().SetPosition({0, 0, 0});
  end.transform().SetPosition({0, 0, 4});
  r.spline.AddPoint({}, &start);
  r.spline.AddPoint({}, &end);
  EXPECT_NEAR(r.spline.Length(), 4.0, 1e-6);

  // Reposition both for the next bridge, as the character does before it takes the path.
  start.transform().SetPosition({2, 1, 0});
  end.transform().SetPosition({2, 1, 6});
  EXPECT_NEAR(r.spline.Length(), 6.0, 1e-6);
  r.follower.SetSpline(&r.spline);
  r.follower.SetPercent(0);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(2, 1, 0)), 0.0f, 1e-5f);
  r.follower.SetFollowSpeed(15);
  r.world.Frames(10);
  EXPECT_NEAR(r.mover.transform().Position().z, 3.0f, 1e-4f);

  // Moving an end while on the path: the path follows, and the speed stays exact.
  end.transform().SetPosition({2, 1, 12});
  r.world.Frame();
  EXPECT_NEAR(r.follower.Percent() * r.spline.Length(), 0.5 * 12 + 0.3, 1e-4);
  r.world.Frames(40);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(2, 1, 12)), 0.0f, 1e-5f);
  EXPECT_TRUE(r.follower.EndReported());
}

TEST(SplineFollower, JunctionsMoveItOntoTheirSplineWhenHandled) {
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {0, 0, 10}});
  auto& branch = r.world.CreateObject("Branch").AddComponent<Spline>();
  branch.SetPoints({{0, 0, 5}, {10, 0, 5}});
  r.spline.AddJunction(0.5f, branch, 0.0f);
  r.follower.SetSpline(&r.spline);

  r.follower.SetPercent(0.8, false, false);
  EXPECT_EQ(r.follower.GetSpline(), &r.spline);
  r.follower.SetPercent(0.2, false, false);
  r.follower.SetPercent(0.8, false, true);
  EXPECT_EQ(r.follower.GetSpline(), &branch);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(0, 0, 5)), 0.0f, 1e-5f);

  // Its own motion carries the rest of the step onto the branch.
  r.follower.SetSpline(&r.spline);
  r.follower.SetPercent(0.4);
  r.follower.SetFollowSpeed(150);  // 3 units: 1 to the junction, 2 on the branch
  r.world.Frame();
  EXPECT_EQ(r.follower.GetSpline(), &branch);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(2, 0, 5)), 0.0f, 1e-4f);

  r.follower.SetSpline(&r.spline);
  r.follower.SetPercent(0.4);
  r.follower.SetFollowJunctions(false);
  r.world.Frame();
  EXPECT_EQ(r.follower.GetSpline(), &r.spline);
}

TEST(SplineFollower, AnEndHandlerMayHandItOverToTheNextPath) {
  Rig r;
  r.spline.SetPoints({{0, 0, 0}, {0, 0, 1}});
  auto& next = r.world.CreateObject("Next").AddComponent<Spline>();
  next.SetPoints({{0, 0, 1}, {0, 0, 3}});
  int ends = 0;
  r.follower.EndReached.Subscribe([&] {
    ++ends;
    if (r.follower.GetSpline() == &r.spline) {
      r.follower.SetSpline(nullptr);
      r.follower.SetSpline(&next);
    }
  });
  r.follower.SetSpline(&r.spline);
  r.follower.SetFollowSpeed(25);  // 0.5 a step
  r.world.Frames(2);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(r.follower.GetSpline(), &next);
  EXPECT_EQ(r.follower.Percent(), 0.0);
  r.world.Frames(4);
  EXPECT_EQ(ends, 2);
  EXPECT_NEAR(r.mover.transform().Position().z, 3.0f, 1e-5f);
}

TEST(SplineFollower, CopiesKeepTheirReferencesInsideTheCopy) {
  engine::RegisterSplineComponents();
  TestWorld world;
  auto& root = world.CreateObject("Track");
  auto& s = root.AddComponent<Spline>();
  s.SetPoints({{0, 0, 0}, {0, 0, 2}});
  auto& anchor = world.CreateObject("EndPoint", &root.transform());
  s.SetPointFollow(1, &anchor);
  anchor.transform().SetLocalPosition({0, 0, 3});
  auto& f = root.AddComponent<SplineFollower>();
  f.SetSpline(&s);
  f.SetFollowSpeed(4);

  auto& copy = world.Instantiate(root, glm::vec3(10, 0, 0), glm::quat(1, 0, 0, 0));
  auto* cs = copy.GetComponent<Spline>();
  auto* cf = copy.GetComponent<SplineFollower>();
  ASSERT_TRUE(cs && cf);
  EXPECT_EQ(cf->GetSpline(), cs);
  EXPECT_FLOAT_EQ(cf->FollowSpeed(), 4);
  ASSERT_NE(cs->Points()[1].follow.Get(), nullptr);
  EXPECT_NE(cs->Points()[1].follow.Get(), &anchor);
  EXPECT_NEAR(glm::length(cs->WorldPoint(1) - glm::vec3(10, 0, 3)), 0.0f, 1e-5f);
}

TEST(SplineFollower, APathWithoutLengthIsCrossedAtTheFirstMovingStep) {
  // Two tracks that meet exactly leave a bridge whose ends coincide.
  Rig r;
  auto& a = r.world.CreateObject("A");
  auto& b = r.world.CreateObject("B");
  a.transform().SetPosition({1, 2, 3});
  b.transform().SetPosition({1, 2, 3});
  r.spline.AddPoint({}, &a);
  r.spline.AddPoint({}, &b);
  int ends = 0;
  r.follower.EndReached.Subscribe([&] { ++ends; });
  r.follower.SetSpline(&r.spline);
  r.follower.SetPercent(0);
  EXPECT_NEAR(glm::length(r.mover.transform().Position() - glm::vec3(1, 2, 3)), 0.0f, 1e-6f);
  r.world.Frames(3);
  EXPECT_EQ(ends, 0) << "standing still it has not crossed";
  r.follower.SetFollowSpeed(15);
  r.world.Frame();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(r.follower.Percent(), 1.0);
}
