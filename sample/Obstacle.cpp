#include "sample/Obstacle.h"

#include "engine/core/Log.h"

namespace TavrinDemo {

void Obstacle::SetGapAndHeight(float gap, float height) {
  engine::GameObject* top = topObstacle.Get();
  engine::GameObject* bottom = bottomObstacle.Get();
  if (!top || !bottom) {
    engine::Log::Error("Obstacle {}: topObstacle and bottomObstacle must both be set", gameObject().Name());
    return;
  }
  _gap = gap;
  _height = height;
  const glm::vec3 scale{columnWidth, columnHeight, 1};
  top->transform().SetLocalScale(scale);
  bottom->transform().SetLocalScale(scale);
  top->transform().SetLocalPosition({0, gap + height + columnHeight * 0.5f, 0});
  bottom->transform().SetLocalPosition({0, height - columnHeight * 0.5f, 0});
}

void Obstacle::OnTriggerEnter2D(engine::Collider2D& other) {
  // Our own gap is the trigger here; another trigger touched by a column is not a pass.
  if (!other.IsTrigger()) Scored();
}

void Obstacle::OnCollisionEnter2D(const engine::Collision2D&) { Hit(); }

}  // namespace TavrinDemo
