// What a level's static walls cost the physics step: a level's worth of boxes (400 walls in 8
// blocks under one level object, and a floor) around 20 characters that walk (kinematic bodies
// of a capsule and a head, moved by their transforms every step, as the runner and the enemies
// are) and 100 bullets flying at them. The same characters and bullets run once more with no
// walls, and once with the walls lifted out of everyone's reach: what they cost while nothing
// touches them is the physics' keeping of still colliders, the rest is real collision work.
// Prints
//   BENCH physics-walls walls=... step_us=... step_us_walls_out_of_reach=... step_us_without_walls=...
//     walls_cost_us=... still_walls_cost_us=... contacts=... contacts_without_walls=...
// Step times are the median over the measured steps, the best of a few runs.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kWarmSteps = 50, kSteps = 1500, kRuns = 3;
constexpr int kBlocks = 8, kWallsPerBlock = 50, kCharacters = 20, kBullets = 100;
constexpr int kBulletLife = 100;
constexpr float kHalfArea = 50, kBulletSpeed = 50, kBulletRadius = 0.1f;
constexpr std::int32_t kCharacterLayer = 7, kBulletLayer = 9;

struct Counts {
  long contacts = 0;
};

class Walker : public Component {
 public:
  glm::vec3 centre{0};
  float radius = 10, speed = 3, angle = 0;

 protected:
  void OnPhysicsStep() override {
    angle += speed / radius * kStep;
    transform().SetPosition(centre + glm::vec3(std::cos(angle), 0, std::sin(angle)) * radius);
    transform().SetEulerAngles({0, -glm::degrees(angle), 0});
  }
};

class Round : public Component {
 public:
  Counts* counts = nullptr;
  Rigidbody* body = nullptr;
  std::vector<Walker*>* targets = nullptr;
  std::mt19937* rng = nullptr;
  int age = 0;

  void Launch() {
    std::uniform_real_distribution<float> across(-kHalfArea, kHalfArea);
    const glm::vec3 from(across(*rng), 1.5f, across(*rng));
    const Walker* target = (*targets)[std::uniform_int_distribution<std::size_t>(0, targets->size() - 1)(*rng)];
    const glm::vec3 to = target->transform().Position() + glm::vec3(0, 0.9f, 0);
    transform().SetPosition(from);
    body->SetVelocity(glm::normalize(to - from) * kBulletSpeed);
    age = 0;
  }
  void OnCollisionEnter(const Collision&) override { ++counts->contacts; }

 protected:
  void OnPhysicsStep() override {
    if (++age > kBulletLife) Launch();
  }
};

enum class Walls { None, OutOfReach, InPlace };

void BuildWalls(World& world, float lift) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-kHalfArea, kHalfArea), length(1, 6), height(2, 5);
  GameObject& level = world.CreateObject("level");
  level.transform().SetPosition({0, lift, 0});
  GameObject& floor = world.CreateObject("floor", &level.transform());
  floor.transform().SetLocalPosition({0, -0.25f, 0});
  floor.AddComponent<BoxCollider>().SetSize({2 * kHalfArea, 0.5f, 2 * kHalfArea});
  for (int b = 0; b < kBlocks; ++b) {
    GameObject& block = world.CreateObject("block", &level.transform());
    for (int i = 0; i < kWallsPerBlock; ++i) {
      GameObject& wall = world.CreateObject("wall", &block.transform());
      const glm::vec3 size(length(rng), height(rng), 0.4f);
      wall.transform().SetLocalPosition({across(rng), size.y * 0.5f, across(rng)});
      wall.transform().SetLocalEulerAngles({0, (i % 2) ? 90.0f : 0.0f, 0});
      wall.AddComponent<BoxCollider>().SetSize(size);
    }
  }
}

// Median microseconds per step of one run, and the contacts it reported.
double RunUs(Walls walls, long& contacts) {
  World world;
  PhysicsLayers layers;
  layers.SetCollides(kBulletLayer, kBulletLayer, false);
  world.AddSystem<PhysicsWorld>(layers);
  if (walls != Walls::None) BuildWalls(world, walls == Walls::InPlace ? 0.0f : 500.0f);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Walker*> walkers;
  for (int i = 0; i < kCharacters; ++i) {
    GameObject& g = world.CreateObject("character");
    g.SetLayer(kCharacterLayer);
    g.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& capsule = g.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.4f);
    capsule.SetHeight(1.8f);
    capsule.SetCenter({0, 0.9f, 0});
    GameObject& head = world.CreateObject("head", &g.transform());
    head.SetLayer(kCharacterLayer);
    head.transform().SetLocalPosition({0, 2.0f, 0});
    head.AddComponent<SphereCollider>().SetRadius(0.25f);
    Walker& w = g.AddComponent<Walker>();
    w.centre = {(unit(rng) - 0.5f) * kHalfArea, 0, (unit(rng) - 0.5f) * kHalfArea};
    w.radius = 5 + 15 * unit(rng);
    w.angle = 6.28f * unit(rng);
    walkers.push_back(&w);
  }
  Counts counts;
  for (int i = 0; i < kBullets; ++i) {
    GameObject& g = world.CreateObject("bullet");
    g.SetLayer(kBulletLayer);
    g.AddComponent<SphereCollider>().SetRadius(kBulletRadius);
    Rigidbody& rb = g.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    Round& r = g.AddComponent<Round>();
    r.counts = &counts;
    r.body = &rb;
    r.targets = &walkers;
    r.rng = &rng;
    r.Launch();
    r.age = i % kBulletLife;  // spread over a flight, so every step carries the same load
  }
  for (int i = 0; i < kWarmSteps; ++i) world.Step(kStep);
  counts.contacts = 0;
  std::vector<double> us;
  us.reserve(kSteps);
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    world.Step(kStep);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(us.begin(), us.begin() + kSteps / 2, us.end());
  contacts = counts.contacts;
  return us[kSteps / 2];
}

double BestUs(Walls walls, long& contacts) {
  double best = 1e300;
  for (int r = 0; r < kRuns; ++r) best = std::min(best, RunUs(walls, contacts));
  return best;
}

}  // namespace

int main() {
  Log::SetConsoleEnabled(false);
  long contacts = 0, away = 0, bare = 0;
  const double with = BestUs(Walls::InPlace, contacts);
  const double still = BestUs(Walls::OutOfReach, away);
  const double without = BestUs(Walls::None, bare);
  std::printf(
      "BENCH physics-walls walls=%d step_us=%.1f step_us_walls_out_of_reach=%.1f step_us_without_walls=%.1f "
      "walls_cost_us=%.1f still_walls_cost_us=%.1f contacts=%ld contacts_without_walls=%ld\n",
      kBlocks * kWallsPerBlock + 1, with, still, without, with - without, still - without, contacts, bare);
  return 0;
}
