#pragma once
// Spawns obstacles at a fixed pace with gaps shaped by noise, scrolls them toward -x, keeps at
// most `maxObstaclesCount` of them alive and turns their events into the sample's signals.
// The first hit stops spawning and scrolling.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "sample/Obstacle.h"

namespace TavrinDemo {

class ObstacleController : public engine::Component, public engine::di::Injectable {
 public:
  engine::Handle<Obstacle> obstacleTemplate;
  float obstacleSpawnTimeGap = 3;
  float obstacleSpeed = 3;
  std::int32_t maxObstaclesCount = 10;
  engine::Handle<engine::GameObject> obstaclesSpawnPosition;
  glm::vec2 heightRange{3, 7};
  glm::vec2 gapRange{3, 5};
  float noiseScale = 10;

  void Inject(engine::di::Container& container) override;

  void OnScored();
  void OnHit();

  // Live obstacles, oldest first.
  const std::vector<engine::Handle<Obstacle>>& Obstacles() const { return _obstacles; }
  bool IsPlaying() const { return _isPlaying; }

  static void Describe(engine::TypeBuilder<ObstacleController>& t) {
    t.Field("obstacleTemplate", &ObstacleController::obstacleTemplate)
        .Field("obstacleSpawnTimeGap", &ObstacleController::obstacleSpawnTimeGap)
        .Field("obstacleSpeed", &ObstacleController::obstacleSpeed)
        .Field("maxObstaclesCount", &ObstacleController::maxObstaclesCount)
        .Field("obstaclesSpawnPosition", &ObstacleController::obstaclesSpawnPosition)
        .Field("heightRange", &ObstacleController::heightRange)
        .Field("gapRange", &ObstacleController::gapRange)
        .Field("noiseScale", &ObstacleController::noiseScale);
  }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine SpawnAndScroll();
  void SpawnObstacle();

  engine::di::SignalBus* _bus = nullptr;
  std::vector<engine::Handle<Obstacle>> _obstacles;
  bool _isPlaying = true;
};

}  // namespace TavrinDemo
