/*
 * Runs the obstacle course from a single routine, started on the first frame once the template and
 * spawn point are found. Each frame it counts down to the next spawn and moves the listed
 * obstacles. Their Scored and Hit events come back to this object, which passes them to the bus; a
 * hit also clears the flag that keeps the routine running.
 */
#include "sample/ObstacleController.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "sample/PerlinNoise.h"
#include "signals/InGameSignals.h"

namespace TavrinDemo {

void ObstacleController::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void ObstacleController::OnFirstFrame() {
  if (!obstacleTemplate.Get() || !obstaclesSpawnPosition.Get()) {
    engine::Log::Error("ObstacleController {}: obstacleTemplate and obstaclesSpawnPosition must both be set", gameObject().Name());
    return;
  }
  StartRoutine(SpawnAndScroll());
}

engine::Routine ObstacleController::SpawnAndScroll() {
  // Starting from the full gap delays the first obstacle by one interval.
  float timer = obstacleSpawnTimeGap;
  while (_isPlaying) {
    co_await engine::EndOfFrame();
    // A hit may have arrived during the wait; without this second check the obstacles would move
    // once more.
    if (!_isPlaying) break;
    const float dt = time().DeltaTime();
    timer -= dt;
    if (timer <= 0) {
      SpawnObstacle();
      timer = obstacleSpawnTimeGap;
    }
    for (const engine::Handle<Obstacle>& h : _obstacles)
      if (Obstacle* o = h.Get()) {
        engine::Transform& t = o->transform();
        t.SetPosition(t.Position() + glm::vec3(-obstacleSpeed * dt, 0, 0));
      }
  }
}

void ObstacleController::SpawnObstacle() {
  Obstacle* original = obstacleTemplate.Get();
  engine::GameObject* at = obstaclesSpawnPosition.Get();
  if (!original || !at) return;
  engine::GameObject& copy = world().Instantiate(original->gameObject(), at->transform().Position(), glm::quat(1, 0, 0, 0));
  Obstacle* obstacle = copy.GetComponent<Obstacle>();
  const float t = static_cast<float>(time().TimeSinceStart()) * noiseScale;
  const float height = heightRange.x + PerlinNoise::Sample(t, 5) * (heightRange.y - heightRange.x);
  // The arguments are swapped so that height and gap follow different lines through the noise.
  // With the default ranges a sample of 0.5 gives a height of 5 and a gap of 4.
  const float gap = gapRange.x + PerlinNoise::Sample(5, t) * (gapRange.y - gapRange.x);
  obstacle->SetGapAndHeight(gap, height);
  obstacle->Scored.Subscribe(this, &ObstacleController::OnScored);
  obstacle->Hit.Subscribe(this, &ObstacleController::OnHit);
  _obstacles.emplace_back(obstacle);
  // A negative limit counts as 0, since casting it directly would give a huge unsigned value. At 0
  // the new obstacle is removed at once.
  if (_obstacles.size() > static_cast<std::size_t>(maxObstaclesCount > 0 ? maxObstaclesCount : 0)) {
    // The handle is copied because erase would invalidate a reference to the front element.
    engine::Handle<Obstacle> oldest = _obstacles.front();
    _obstacles.erase(_obstacles.begin());
    if (Obstacle* o = oldest.Get()) world().Destroy(o->gameObject());
  }
}

void ObstacleController::OnScored() { _bus->Broadcast(Signals::InGame::ScoreIncreasedSignal(1)); }

void ObstacleController::OnHit() {
  _isPlaying = false;
  // Plain fire: only the handlers of this very type hear it.
  _bus->Fire(Signals::InGame::ObstacleHitSignal());
}

}  // namespace TavrinDemo
