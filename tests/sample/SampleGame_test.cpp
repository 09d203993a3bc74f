// The 2D sample: obstacles at their pace and cap, gaps inside their ranges, points through the
// gaps, the first hit losing and the tenth point winning, and one jump per key press.

#include <cmath>
#include <set>
#include <vector>

#include "engine/core/Input.h"
#include "sample/PerlinNoise.h"
#include "tests/sample/SampleFixture.h"

namespace {

using TavrinDemo::Obstacle;
using testing_support::FindLive;
using testing_support::SampleScene;

float BottomEdge(const engine::GameObject& column) {
  return column.transform().Position().y - column.transform().LossyScale().y * 0.5f;
}
float TopEdge(const engine::GameObject& column) {
  return column.transform().Position().y + column.transform().LossyScale().y * 0.5f;
}

TEST_F(SampleScene, ObstaclesComeEveryThreeSecondsAndTheEleventhDestroysTheOldest) {
  world.DestroyImmediate(Ball());  // nothing to hit: the obstacles just come and go
  std::vector<double> spawnedAt;
  engine::Handle<Obstacle> first;
  for (int i = 0; i < 2000 && spawnedAt.size() < 11; ++i) {
    const auto before = Obstacles().Obstacles();
    world.Frame();
    const auto& now = Obstacles().Obstacles();
    if (now.empty() || (!before.empty() && now.back() == before.back())) continue;
    spawnedAt.push_back(world.time().TimeSinceStart());
    if (spawnedAt.size() == 1) first = now.front();
    EXPECT_EQ(now.size(), std::min<std::size_t>(spawnedAt.size(), 10));
  }
  ASSERT_EQ(spawnedAt.size(), 11u);
  EXPECT_NEAR(spawnedAt[0], 3.0, 0.021);
  for (std::size_t i = 1; i < spawnedAt.size(); ++i) EXPECT_NEAR(spawnedAt[i] - spawnedAt[i - 1], 3.0, 0.021) << i;
  EXPECT_FALSE(first) << "the oldest obstacle is destroyed by the eleventh";
  // Oldest first, each 3 s x 3 u/s further left than the one after it; the newest made at the
  // spawn point and scrolled once, in the frame that made it.
  const auto& live = Obstacles().Obstacles();
  EXPECT_NEAR(live.back()->transform().Position().x, Obstacles().obstaclesSpawnPosition->transform().Position().x - 3 * 0.02f,
              1e-4f);
  for (std::size_t i = 1; i < live.size(); ++i)
    EXPECT_NEAR(live[i]->transform().Position().x - live[i - 1]->transform().Position().x, 9.0f, 0.13f) << i;
}

TEST_F(SampleScene, TheGapOpensFromHeightToHeightPlusGapAboveTheObstaclesOrigin) {
  auto& obstacle = *world.Instantiate(world.GetSystem<engine::AssetDatabase>()->LoadTemplate("prefabs/sample/obstacle.json"))
                        .GetComponent<Obstacle>();
  obstacle.transform().SetPosition({5, -2, 0});
  struct Case {
    float gap, height;
  };
  for (const Case c : {Case{3, 3}, Case{5, 7}, Case{4, 5}, Case{0.5f, -1}}) {
    obstacle.SetGapAndHeight(c.gap, c.height);
    EXPECT_NEAR(BottomEdge(*obstacle.topObstacle) - (-2), c.height + c.gap, 1e-4f) << c.gap << " " << c.height;
    EXPECT_NEAR(TopEdge(*obstacle.bottomObstacle) - (-2), c.height, 1e-4f) << c.gap << " " << c.height;
    EXPECT_EQ(obstacle.topObstacle->transform().LocalScale(), glm::vec3(4, 30, 1));
    EXPECT_EQ(obstacle.bottomObstacle->transform().LocalScale(), glm::vec3(4, 30, 1));
  }
  obstacle.TestSetGapAndHeight();
  EXPECT_NEAR(BottomEdge(*obstacle.topObstacle) - (-2), 12, 1e-4f);
  EXPECT_NEAR(TopEdge(*obstacle.bottomObstacle) - (-2), 7, 1e-4f);
}

TEST_F(SampleScene, EverySpawnedGapLiesInsideItsRanges) {
  struct Ranges {
    glm::vec2 height, gap;
  };
  world.DestroyImmediate(Ball());
  // The shipped ranges first, then others set before the controller starts.
  const std::vector<Ranges> cases = {{{3, 7}, {3, 5}}, {{0, 2}, {1, 1}}, {{6, 6}, {2, 8}}};
  auto& controller = Obstacles();
  std::set<float> heights;
  for (const Ranges& r : cases) {
    controller.heightRange = r.height;
    controller.gapRange = r.gap;
    const std::size_t had = controller.Obstacles().size();
    RunUntilObstacles(had + 3);
    for (std::size_t i = had; i < controller.Obstacles().size(); ++i) {
      const Obstacle& o = *controller.Obstacles()[i];
      const float originY = o.transform().Position().y;
      const float low = TopEdge(*o.bottomObstacle) - originY, high = BottomEdge(*o.topObstacle) - originY;
      EXPECT_GE(low, r.height.x - 1e-4f);
      EXPECT_LE(low, r.height.y + 1e-4f);
      EXPECT_GE(high - low, r.gap.x - 1e-4f);
      EXPECT_LE(high - low, r.gap.y + 1e-4f);
      if (r.height == cases[0].height) heights.insert(low);
    }
  }
  EXPECT_GT(heights.size(), 1u) << "the noise moves the gap from one obstacle to the next";

  // The noise itself: 0.5 on the lattice, within [0, 1] everywhere, and not flat between.
  float lowest = 1, highest = 0;
  for (int i = 0; i < 2000; ++i) {
    const float v = TavrinDemo::PerlinNoise::Sample(static_cast<float>(i) * 0.173f - 40, 5 + static_cast<float>(i) * 0.031f);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_GT(highest - lowest, 0.5f);
  EXPECT_FLOAT_EQ(TavrinDemo::PerlinNoise::Sample(30, 5), 0.5f);
  EXPECT_FLOAT_EQ(TavrinDemo::PerlinNoise::Sample(NAN, 5), 0.5f);
}

TEST_F(SampleScene, PassingThroughAGapScoresOnceAndTouchingAColumnLosesAndStopsTheObstacles) {
  world.Frame();
  Float({-3.0f, 9});
  RunUntilObstacles(1);
  const Obstacle& first = *Obstacles().Obstacles()[0];
  Float({-3.0f, first.Height() + first.Gap() * 0.5f});
  world.Frames(300);  // it passes the ball
  EXPECT_EQ(heard["score"], 1);
  EXPECT_EQ(Game().Score(), 1);
  EXPECT_EQ(heard["lost"], 0);

  // The next one, with the ball at the lower column's height.
  RunUntilObstacles(2);
  const Obstacle& second = *Obstacles().Obstacles()[1];
  Float({-3.0f, second.Height() - 2});
  for (int i = 0; i < 400 && heard["lost"] == 0; ++i) world.Frame();
  EXPECT_EQ(heard["hit"], 1);
  EXPECT_EQ(heard["lost"], 1);
  EXPECT_EQ(world.time().TimeScale(), 0.0f);
  EXPECT_FALSE(Obstacles().IsPlaying());
  // The hit is fired plainly, so a handler of every signal never sees it; the loss is broadcast.
  EXPECT_EQ(Loggable<TavrinDemo::Signals::InGame::ObstacleHitSignal>(), 0);
  EXPECT_EQ(Loggable<TavrinDemo::Signals::Common::LostSignal>(), 1);

  // Even with time running again, the obstacles stay where the hit left them.
  const float x = second.transform().Position().x;
  const std::size_t count = Obstacles().Obstacles().size();
  world.time().SetTimeScale(1);
  world.Frames(200);
  EXPECT_EQ(second.transform().Position().x, x);
  EXPECT_EQ(Obstacles().Obstacles().size(), count);
}

TEST_F(SampleScene, TheTenthPointWinsOnceAndFreezesTheGame) {
  world.Frame();
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  for (int i = 0; i < 9; ++i) bus->Broadcast(TavrinDemo::Signals::InGame::ScoreIncreasedSignal(1));
  EXPECT_EQ(heard["win"], 0);
  EXPECT_EQ(world.time().TimeScale(), 1.0f);
  bus->Broadcast(TavrinDemo::Signals::InGame::ScoreIncreasedSignal(1));
  EXPECT_EQ(heard["win"], 1);
  EXPECT_EQ(Loggable<TavrinDemo::Signals::Common::WinSignal>(), 1);
  EXPECT_EQ(Game().Score(), 10);
  EXPECT_EQ(world.time().TimeScale(), 0.0f);

  // Frozen: the ball hangs in the air and no obstacle comes.
  const glm::vec3 at = Ball().transform().Position();
  world.Frames(300);
  EXPECT_EQ(Ball().transform().Position(), at);
  EXPECT_TRUE(Obstacles().Obstacles().empty());
  EXPECT_EQ(heard["win"], 1);
  EXPECT_EQ(heard["lost"], 0);
}

TEST_F(SampleScene, EachPressOfTheJumpKeyAddsOneImpulseAndHoldingItDoesNotRepeat) {
  world.Frame();
  Float({-3.0f, 8});
  const float jump = FindLive<TavrinDemo::Player>(world)->jumpForce;  // mass 1
  world.input().PressKey(engine::Key::Space);
  world.Frames(5);  // held
  EXPECT_NEAR(BallBody().Velocity().y, jump, 1e-4f);
  world.input().ReleaseKey(engine::Key::Space);
  world.Frames(2);
  EXPECT_NEAR(BallBody().Velocity().y, jump, 1e-4f);
  world.input().TapKey(engine::Key::Space);
  world.Frames(3);
  EXPECT_NEAR(BallBody().Velocity().y, 2 * jump, 1e-4f);
  // A tap on the screen jumps too (phones have no space key).
  world.input().PointerDown({100, 100});
  world.Frame();
  world.input().PointerUp({100, 100});
  world.Frames(2);
  EXPECT_NEAR(BallBody().Velocity().y, 3 * jump, 1e-4f);
}

}  // namespace
