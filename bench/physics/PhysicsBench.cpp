// Bullets against rows of targets, the scenario other engines are measured on too:
//  - 50 targets in 10 columns along X (x = -13.5 ... 13.5, 3 apart) and 5 rows along -Z
//    (z = 0, -3, ... -12), each a compound of an upright capsule (radius 0.5, cylinder 2, so
//    y = 0 ... 3) and a head sphere (radius 0.3, centre y = 3.3), on the enemy layer;
//  - 300 bullets on the bullet layer (which never meets itself): spheres of radius 0.1, mass 1,
//    no gravity, at 50 units/s, each flight from the plane z = 20 (x in [-15, 15], y in [0, 8])
//    at the capsule centre of a target picked at random, 250 steps long; bullets that hit fly on;
//  - 3000 fixed steps of 0.02 s measured after setup, with a fixed seed.
// Prints the step rate, the contacts the bullets were told of (on heads and on bodies) and the
// flights whose straight path crosses into a head or a capsule but whose bullet was told of no
// contact by two steps after the crossing (tunnelled; must be none). Only the world's steps are
// timed; the checks run between them.
//
// The same scenario straight on the library, with its continuous detection on every bullet, is
// measured in the same run as the reference: what the library alone costs for this work.

#include <sys/resource.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "engine/assets/AssetDatabase.h"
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
constexpr int kSteps = 3000;
constexpr int kColumns = 10, kRows = 5, kTargets = kColumns * kRows, kBullets = 300;
constexpr float kSpacing = 3, kSpeed = 50, kRadius = 0.1f;
constexpr int kLifeSteps = 250;
constexpr float kBodyRadius = 0.5f, kBodyHeight = 3, kBodyCentreY = 1.5f;  // a cylinder 2 long between the caps
constexpr float kHeadRadius = 0.3f, kHeadY = 3.3f;
constexpr unsigned kSeed = 20261223;
// A contact this many steps after a crossing still counts for it.
constexpr long kContactWithin = 2;
// How deep a path must reach into an outline to count as crossing it, not grazing it.
constexpr float kCrossDepth = 1e-3f;

glm::vec3 TargetCentre(int i) {
  return {(static_cast<float>(i % kColumns) - (kColumns - 1) * 0.5f) * kSpacing, kBodyCentreY,
          -static_cast<float>(i / kColumns) * kSpacing};
}

struct Flight {
  glm::vec3 from{0}, velocity{0};
};

// One random stream for both runs, so the library's reference flies the same flights.
class Flights {
 public:
  Flight Next() {
    const glm::vec3 from(Uniform(-15, 15), Uniform(0, 8), 20);
    const int target = std::uniform_int_distribution<int>(0, kTargets - 1)(_rng);
    return {from, glm::normalize(TargetCentre(target) - from) * kSpeed};
  }

 private:
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(_rng); }
  std::mt19937 _rng{kSeed};
};

float SegmentSegmentDistance(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
  const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return glm::length(r);
  if (a <= 1e-12f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-12f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return glm::length((p1 + d1 * s) - (p2 + d2 * t));
}

// Does the straight path from a to b reach into target i's head or capsule?
bool Crosses(int i, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 c = TargetCentre(i), half(0, kBodyHeight * 0.5f - kBodyRadius, 0), head(c.x, kHeadY, c.z);
  return SegmentSegmentDistance(a, b, c - half, c + half) < kBodyRadius + kRadius - kCrossDepth ||
         SegmentSegmentDistance(a, b, head, head) < kHeadRadius + kRadius - kCrossDepth;
}

// The step of its flight (0 the first) in which a bullet flying straight first reaches into a
// head or a capsule; -1 when its straight path meets none.
int FirstCrossingStep(const Flight& f) {
  const glm::vec3 d = f.velocity * kStep;
  int first = -1;
  for (int i = 0; i < kTargets; ++i) {
    if (!Crosses(i, f.from, f.from + d * static_cast<float>(kLifeSteps))) continue;
    const int last = first < 0 ? kLifeSteps : first;
    for (int s = 0; s < last; ++s)
      if (Crosses(i, f.from + d * static_cast<float>(s), f.from + d * static_cast<float>(s + 1))) {
        first = s;
        break;
      }
  }
  return first;
}

// Flights whose straight path crosses an outline, waiting for their first contact; a flight
// with none by two steps after its crossing has tunnelled.
class TunnelWatch {
 public:
  explicit TunnelWatch(std::size_t bullets) : _due(bullets, -1) {}
  void Launched(std::size_t bullet, long step, const Flight& f) {
    const int k = FirstCrossingStep(f);
    _due[bullet] = k < 0 ? -1 : step + k + kContactWithin;
  }
  void Touched(std::size_t bullet) { _due[bullet] = -1; }
  // After each step.
  void Stepped(long step) {
    for (long& due : _due)
      if (due >= 0 && step >= due) {
        ++_tunnelled;
        due = -1;
      }
  }
  long Tunnelled() const { return _tunnelled; }

 private:
  std::vector<long> _due;  // the last step its contact may come in
  long _tunnelled = 0;
};

struct Tally {
  long contacts = 0, headHits = 0, bodyHits = 0, targetSide = 0;
  long step = 0;
};

class Target : public Component {
 public:
  Tally* tally = nullptr;
  void OnCollisionEnter(const Collision&) override { ++tally->targetSide; }
};

class Shot : public Component {
 public:
  Tally* tally = nullptr;
  TunnelWatch* watch = nullptr;
  Flights* flights = nullptr;
  Rigidbody* body = nullptr;
  std::size_t index = 0;
  int age = 0;

  void Launch() {
    const Flight f = flights->Next();
    transform().SetPosition(f.from);
    body->SetVelocity(f.velocity);
    watch->Launched(index, tally->step, f);
    age = 0;
  }

  void OnCollisionEnter(const Collision& c) override {
    ++tally->contacts;
    if (c.collider && dynamic_cast<const SphereCollider*>(c.collider))
      ++tally->headHits;
    else
      ++tally->bodyHits;
    watch->Touched(index);
  }

 protected:
  void OnPhysicsStep() override {
    if (++age > kLifeSteps) Launch();
  }
};

struct Figures {
  double stepsPerSecond = 0;
  Tally tally;
  long tunnelled = 0;
};

Figures PlayThroughEngine() {
  World world;
  RegisterPhysicsTypes();
  const PhysicsLayers layers = [&] {
    AssetDatabase assets(world, SWAYSHOT_SOURCE_DIR "/assets");
    return PhysicsLayers::FromConfig(*assets.LoadConfig<PhysicsLayersConfig>("configs/physics_layers.json"));
  }();
  world.AddSystem<PhysicsWorld>(layers);
  const std::int32_t enemyLayer = layers.LayerOf("Enemy"), bulletLayer = layers.LayerOf("Bullet");
  Figures out;
  Flights flights;
  TunnelWatch watch(kBullets);
  // Targets never move: the body only binds capsule and head into one compound, as an enemy's does.
  for (int i = 0; i < kTargets; ++i) {
    GameObject& root = world.CreateObject("target");
    root.transform().SetPosition(TargetCentre(i));
    root.SetLayer(enemyLayer);
    root.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& capsule = root.AddComponent<CapsuleCollider>();
    capsule.SetRadius(kBodyRadius);
    capsule.SetHeight(kBodyHeight);
    GameObject& head = world.CreateObject("head", &root.transform());
    head.SetLayer(enemyLayer);
    head.transform().SetLocalPosition({0, kHeadY - kBodyCentreY, 0});
    head.AddComponent<SphereCollider>().SetRadius(kHeadRadius);
    root.AddComponent<Target>().tally = &out.tally;
  }
  for (std::size_t i = 0; i < kBullets; ++i) {
    GameObject& g = world.CreateObject("bullet");
    g.SetLayer(bulletLayer);
    g.AddComponent<SphereCollider>().SetRadius(kRadius);
    Rigidbody& rb = g.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetMass(1);
    Shot& s = g.AddComponent<Shot>();
    s.tally = &out.tally;
    s.watch = &watch;
    s.flights = &flights;
    s.body = &rb;
    s.index = i;
    s.Launch();
  }

  double seconds = 0;
  for (int step = 0; step < kSteps; ++step) {
    out.tally.step = step;
    const auto t0 = std::chrono::steady_clock::now();
    world.Step(kStep);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    watch.Stepped(step);
  }
  out.stepsPerSecond = kSteps / seconds;
  out.tunnelled = watch.Tunnelled();
  return out;
}

// The library alone on the same flights: static compound targets, bullets with its continuous
// detection (a motion threshold of the radius and a swept sphere a little smaller, as its
// manual suggests), only its steps timed. Its contacts are not compared: with continuous
// detection its predictive points stop a bullet short of the surface, so what counts as a
// touch would be a choice of ours, not the library's.
double LibraryStepsPerSecond() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, 0));
  btCapsuleShape capsule(kBodyRadius, kBodyHeight - 2 * kBodyRadius);
  btSphereShape head(kHeadRadius), bullet(kRadius);
  constexpr int kTargetGroup = 2, kBulletGroup = 1;
  std::vector<std::unique_ptr<btCompoundShape>> compounds;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (int i = 0; i < kTargets; ++i) {
    auto c = std::make_unique<btCompoundShape>();
    c->addChildShape(btTransform::getIdentity(), &capsule);
    c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, kHeadY - kBodyCentreY, 0)), &head);
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, c.get());
    auto b = std::make_unique<btRigidBody>(ci);
    const glm::vec3 p = TargetCentre(i);
    b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    world.addRigidBody(b.get(), kTargetGroup, kBulletGroup);
    compounds.push_back(std::move(c));
    bodies.push_back(std::move(b));
  }
  Flights flights;
  struct Flying {
    btRigidBody* body;
    int age;
  };
  std::vector<Flying> shots;
  btVector3 inertia;
  bullet.calculateLocalInertia(1, inertia);
  auto launch = [&flights](Flying& f) {
    const Flight fl = flights.Next();
    f.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(fl.from.x, fl.from.y, fl.from.z)));
    f.body->setLinearVelocity(btVector3(fl.velocity.x, fl.velocity.y, fl.velocity.z));
    f.body->setAngularVelocity(btVector3(0, 0, 0));
    f.age = 0;
  };
  for (int i = 0; i < kBullets; ++i) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &bullet, inertia);
    auto b = std::make_unique<btRigidBody>(ci);
    b->setActivationState(DISABLE_DEACTIVATION);
    b->setCcdMotionThreshold(kRadius);
    b->setCcdSweptSphereRadius(kRadius * 0.8f);
    world.addRigidBody(b.get(), kBulletGroup, kTargetGroup);
    b->setGravity(btVector3(0, 0, 0));
    shots.push_back({b.get(), 0});
    launch(shots.back());
    bodies.push_back(std::move(b));
  }
  double seconds = 0;
  for (int step = 0; step < kSteps; ++step) {
    for (Flying& f : shots)
      if (++f.age > kLifeSteps) launch(f);
    const auto t0 = std::chrono::steady_clock::now();
    world.stepSimulation(kStep, 0, kStep);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return kSteps / seconds;
}

double PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
  Log::SetConsoleEnabled(false);
  const Figures ours = PlayThroughEngine();
  const double peak = PeakRssMb();
  const double library = LibraryStepsPerSecond();
  std::printf(
      "BENCH physics-bullets steps_per_s=%.0f contacts=%ld head_hits=%ld body_hits=%ld tunnelled=%ld peak_rss_mb=%.1f "
      "library_ccd_steps_per_s=%.0f\n",
      ours.stepsPerSecond, ours.tally.contacts, ours.tally.headHits, ours.tally.bodyHits, ours.tunnelled, peak, library);
  if (ours.tally.targetSide != ours.tally.contacts) {
    std::fprintf(stderr, "bench_physics: %ld contacts on the bullets' side but %ld on the targets' side\n", ours.tally.contacts,
                 ours.tally.targetSide);
    return 1;
  }
  return ours.tunnelled == 0 ? 0 : 1;
}
