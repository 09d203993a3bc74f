// The cost of the runner and of a duel's bullets, with the shipped templates.
// Prints:
//   BENCH duel-runner runner_ns_per_frame=... empty_frame_ns=...
//   BENCH duel-volley shoot_ns_per_call=... frame_ms_with_300_bullets=... empty_frame_ns=...
//   BENCH duel-enemies enemy_ns_per_frame=... judged_bullet_ns_per_step=... empty_frame_ns=...
// The runner is the player template (animator, five stance rigs, swinger, follower) running a
// long track; the volley is a shotgun firing three bullets a shot into open space.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "signals/CommonSignals.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "app/Bootstrap.h"
#include "bench/support/FrameTiming.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"
#include "game/duel/ShootingZone.h"
#include "game/enemies/Enemy.h"
#include "game/movement/Player.h"
#include "game/weapons/Bullet.h"
#include "game/movement/SplineTrack.h"
#include "game/weapons/Gun.h"

namespace {

using Clock = std::chrono::steady_clock;


}  // namespace

int main() {
  engine::Log::SetConsoleEnabled(false);
  app::RegisterGameTypes();

  double emptyNs = 0;
  {
    engine::World world;
    world.AddSystem<engine::PhysicsWorld>();
    bench::MedianFrameNs(world, 50);
    emptyNs = bench::MedianFrameNs(world, 500);
  }

  double runnerNs = 0;
  {
    engine::World world;
    world.AddSystem<engine::PhysicsWorld>();
    auto& db = world.AddSystem<engine::AssetDatabase>(world);
    auto& trackObject = world.CreateObject("Track");
    auto& start = world.CreateObject("Start", &trackObject.transform());
    auto& end = world.CreateObject("End", &trackObject.transform());
    end.transform().SetPosition({0, 0, 10000});
    auto& spline = trackObject.AddComponent<engine::Spline>();
    spline.SetPoints({{0, 0, 0}, {3, 0, 5000}, {0, 0, 10000}});
    auto& track = trackObject.AddComponent<SplineTrack>();
    track.SetPoints(&start, &end);
    track.SetSpline(&spline);
    auto& copy = world.Instantiate(db.LoadTemplate("prefabs/player.json"));
    Player& player = *copy.GetComponent<Player>();
    world.Step(0.02);
    db.LoadTemplate("prefabs/guns/pistol.json").GetComponent<Gun>()->OnEquip(player);
    player.AttachToTrack(track);
    world.Step(0.02);
    player.StartLevel();
    bench::MedianFrameNs(world, 50);
    runnerNs = bench::MedianFrameNs(world, 500);
  }
  std::printf("BENCH duel-runner runner_ns_per_frame=%.0f empty_frame_ns=%.0f\n", runnerNs, emptyNs);

  double shootNs = 0, volleyMs = 0;
  {
    engine::World world;
    // As the shipped layers have it: bullets (layer 9) pass through each other.
    engine::PhysicsLayers layers;
    layers.SetCollides(9, 9, false);
    world.AddSystem<engine::PhysicsWorld>(layers);
    auto& db = world.AddSystem<engine::AssetDatabase>(world);
    auto& holder = world.CreateObject("Holder");
    Gun& gun = *world.Instantiate(db.LoadTemplate("prefabs/guns/shotgun.json"), holder.transform()).GetComponent<Gun>();
    world.Step(0.02);
    // 100 shots of three bullets: 300 in flight for the frame measurement.
    const auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i) gun.Shoot();
    shootNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / 100;
    world.Step(0.02);
    std::size_t bullets = 0;
    for (auto* o : world.RootObjects()) bullets += o->Name() == "Bullet";
    if (bullets != 300) std::fprintf(stderr, "expected 300 bullets in flight, found %zu\n", bullets);
    volleyMs = bench::MedianFrameNs(world, 100) / 1e6;
  }
  std::printf("BENCH duel-volley shoot_ns_per_call=%.0f frame_ms_with_300_bullets=%.3f empty_frame_ns=%.0f\n", shootNs, volleyMs,
              emptyNs);

  // Twenty idle enemy templates holding their guns, as a long level has them; then a duel's
  // zone judging 300 bullets in flight (each step's distance pass), within their lifetime.
  double enemyNs = 0, judgedNs = 0;
  {
    engine::World world;
    world.AddSystem<engine::PhysicsWorld>();
    auto& db = world.AddSystem<engine::AssetDatabase>(world);
    std::vector<Enemy*> enemies;
    for (int i = 0; i < 20; ++i) {
      auto& o = world.Instantiate(db.LoadTemplate("prefabs/enemy.json"),
                                  {static_cast<float>(i % 5) * 3, 1.2f, 20.0f + static_cast<float>(i / 5) * 10},
                                  glm::quat(1, 0, 0, 0));
      enemies.push_back(o.GetComponent<Enemy>());
    }
    world.Step(0.02);
    bench::MedianFrameNs(world, 50);
    enemyNs = (bench::MedianFrameNs(world, 300) - emptyNs) / 20;

    auto& zoneObject = world.Instantiate(db.LoadTemplate("prefabs/shooting_zone.json"), {0, 0, -100}, glm::quat(1, 0, 0, 0));
    ShootingZone& zone = *zoneObject.GetComponent<ShootingZone>();
    zone.SetTargetEnemy(enemies.front());
    auto& still = world.CreateTemplate("Judged bullet");
    still.AddComponent<Bullet>();
    for (int i = 0; i < 300; ++i) {
      auto& b = world.Instantiate(still, {0, 50.0f + static_cast<float>(i), 0}, glm::quat(1, 0, 0, 0));
      zone.AddBulletInHitMissHandling(*b.GetComponent<Bullet>());
    }
    world.Step(0.02);
    const double withBullets = bench::MedianFrameNs(world, 100);
    if (zone.JudgedBullets() != 300) std::fprintf(stderr, "expected 300 judged bullets, found %zu\n", zone.JudgedBullets());
    zoneObject.SetActive(false);
    const double without = bench::MedianFrameNs(world, 100);
    judgedNs = (withBullets - without) / 300;
  }
  std::printf("BENCH duel-enemies enemy_ns_per_frame=%.0f judged_bullet_ns_per_step=%.1f empty_frame_ns=%.0f\n", enemyNs, judgedNs,
              emptyNs);
  return 0;
}
