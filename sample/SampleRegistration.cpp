/*
 * Fills the process-wide type registry with the engine's 2D physics components and then the
 * sample's own, each under a namespaced string name.
 */
#include "sample/SampleRegistration.h"

#include "engine/core/Reflection.h"
#include "engine/physics2d/Collider2D.h"
#include "sample/GameController.h"
#include "sample/Obstacle.h"
#include "sample/ObstacleController.h"
#include "sample/Player.h"
#include "sample/ScoreView.h"

namespace TavrinDemo {

void RegisterSampleTypes() {
  engine::RegisterPhysics2DComponents();
  auto& r = engine::TypeRegistry::Instance();
  // The string names are the registry keys, so renaming one breaks whatever looks the type up by
  // it.
  r.Register<GameController>("TavrinDemo.GameController");
  r.Register<Obstacle>("TavrinDemo.Obstacle");
  r.Register<ObstacleController>("TavrinDemo.ObstacleController");
  r.Register<Player>("TavrinDemo.Player");
  r.Register<ScoreView>("TavrinDemo.ScoreView");
}

}  // namespace TavrinDemo
