// Bullets against a grid of enemies: 50 compound bodies (a capsule body and a sphere head), 300
// small spheres at 50 units/s, fixed 0.02 s steps. Prints the step rate, the contacts by kind and
// the bullets that crossed a body during a step without a contact (which must be none).
//
// Only the world's steps are timed; the tunnelling check runs between them. The same scene in a
// plain library setup with continuous detection on every bullet is measured as the reference.

#include <sys/resource.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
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
constexpr int kColumns = 10, kRows = 5, kBullets = 300;
constexpr float kSpacing = 3, kSpeed = 50, kRadius = 0.1f, kLife = 5;
constexpr float kBodyRadius = 0.5f, kBodyHalfSegment = 0.5f;  // capsule of height 2
constexpr float kHeadRadius = 0.3f, kHeadY = 1.3f;

struct Stats {
  long contacts = 0, headHits = 0, bodyHits = 0, targetSide = 0, tunnelled = 0;
};

std::mt19937 rng(20261223);
float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

glm::vec3 BodyCentre(int i) { return {static_cast<float>(i % kColumns) * kSpacing, static_cast<float>(i / kColumns) * kSpacing, 0}; }

class Target : public Component {
 public:
  Stats* stats = nullptr;
  void OnCollisionEnter(const Collision&) override { ++stats->targetSide; }
};

class Shot : public Component {
 public:
  Stats* stats = nullptr;
  Rigidbody* body = nullptr;
  Collider* heads[kColumns * kRows] = {};
  glm::vec3 stepStart{0};
  int age = 0;
  bool touched = false;  // this step
  bool reset = false;    // this step, for its age

  void Launch() {
    const glm::vec3 from(Uniform(-1.5f, kSpacing * kColumns - 1.5f), Uniform(-1.5f, kSpacing * kRows - 1.5f), -20);
    const glm::vec3 to = BodyCentre(static_cast<int>(Uniform(0, kColumns * kRows - 0.001f)));
    transform().SetPosition(from);
    body->SetVelocity(glm::normalize(to - from) * kSpeed);
    age = 0;
  }

 protected:
  void OnPhysicsStep() override {
    touched = reset = false;
    if (static_cast<float>(++age) * kStep > kLife) {
      Launch();
      reset = true;
    }
    stepStart = transform().Position();
  }

 public:
  void OnCollisionEnter(const Collision& c) override {
    ++stats->contacts;
    if (!c.contacts.empty() && c.contacts[0].otherCollider) {
      const Collider* other = c.contacts[0].otherCollider;
      if (dynamic_cast<const SphereCollider*>(other))
        ++stats->headHits;
      else
        ++stats->bodyHits;
    }
    touched = true;
    Launch();
  }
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

// Did the path cross into a body's shape (clearly, not just grazing it)?
bool Crossed(const glm::vec3& a, const glm::vec3& b) {
  if (std::min(a.z, b.z) > kBodyRadius + kRadius || std::max(a.z, b.z) < -(kBodyRadius + kRadius)) return false;
  constexpr float kSlack = 1e-3f;
  for (int i = 0; i < kColumns * kRows; ++i) {
    const glm::vec3 c = BodyCentre(i);
    const glm::vec3 up(0, kBodyHalfSegment, 0);
    if (SegmentSegmentDistance(a, b, c - up, c + up) < kBodyRadius + kRadius - kSlack) return true;
    const glm::vec3 head = c + glm::vec3(0, kHeadY, 0);
    if (SegmentSegmentDistance(a, b, head, head) < kHeadRadius + kRadius - kSlack) return true;
  }
  return false;
}


// The same scene straight on the library: continuous detection on every bullet, contacts read
// from the manifolds, bullets reset on contact or after 5 s. Continuous detection stops a bullet
// at the surface, so a touch (not only an overlap) counts; predictive points further ahead do not.
double ReferenceStepsPerSecond() {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, 0));
  btCapsuleShape capsule(kBodyRadius, 2 * kBodyHalfSegment);
  btSphereShape head(kHeadRadius), bullet(kRadius);
  std::vector<std::unique_ptr<btCompoundShape>> compounds;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (int i = 0; i < kColumns * kRows; ++i) {
    auto c = std::make_unique<btCompoundShape>();
    c->addChildShape(btTransform::getIdentity(), &capsule);
    c->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, kHeadY, 0)), &head);
    btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, c.get());
    auto b = std::make_unique<btRigidBody>(ci);
    const glm::vec3 p = BodyCentre(i);
    b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    b->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(b.get(), 2, 1);
    compounds.push_back(std::move(c));
    bodies.push_back(std::move(b));
  }
  struct Flying {
    btRigidBody* body;
    int age;
    bool touched;
  };
  std::vector<Flying> shots;
  btVector3 inertia;
  bullet.calculateLocalInertia(1, inertia);
  auto launch = [](Flying& f) {
    const glm::vec3 from(Uniform(-1.5f, kSpacing * kColumns - 1.5f), Uniform(-1.5f, kSpacing * kRows - 1.5f), -20);
    const glm::vec3 to = BodyCentre(static_cast<int>(Uniform(0, kColumns * kRows - 0.001f)));
    const glm::vec3 v = glm::normalize(to - from) * kSpeed;
    f.body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z)));
    f.body->setLinearVelocity(btVector3(v.x, v.y, v.z));
    f.age = 0;
  };
  for (int i = 0; i < kBullets; ++i) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &bullet, inertia);
    auto b = std::make_unique<btRigidBody>(ci);
    b->setActivationState(DISABLE_DEACTIVATION);
    b->setCcdMotionThreshold(kRadius * 0.5f);
    b->setCcdSweptSphereRadius(kRadius);
    world.addRigidBody(b.get(), 1, 2);
    b->setGravity(btVector3(0, 0, 0));
    shots.push_back({b.get(), 0, false});
    launch(shots.back());
    bodies.push_back(std::move(b));
  }
  long contacts = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int step = 0; step < kSteps; ++step) {
    for (Flying& f : shots) {
      f.touched = false;
      if (static_cast<float>(++f.age) * kStep > kLife) launch(f);
    }
    world.stepSimulation(kStep, 0, kStep);
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
      btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
      for (int k = 0; k < mf->getNumContacts(); ++k) {
        if (mf->getContactPoint(k).getDistance() >= 0.01f) continue;
        for (Flying& f : shots)
          if (!f.touched && (f.body == mf->getBody0() || f.body == mf->getBody1())) {
            f.touched = true;
            ++contacts;
            launch(f);
          }
        break;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto& b : bodies) world.removeRigidBody(b.get());
  if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "reference contacts=%ld\n", contacts);
  return kSteps / seconds;
}

}  // namespace

int main() {
  Log::SetConsoleEnabled(false);
  World world;
  RegisterPhysicsTypes();
  const PhysicsLayers layers = [&] {
    AssetDatabase assets(world, SWAYSHOT_SOURCE_DIR "/assets");
    return PhysicsLayers::FromConfig(*assets.LoadConfig<PhysicsLayersConfig>("configs/physics_layers.json"));
  }();
  world.AddSystem<PhysicsWorld>(layers);
  const std::int32_t enemyLayer = layers.LayerOf("Enemy"), bulletLayer = layers.LayerOf("Bullet");
  Stats stats;

  for (int i = 0; i < kColumns * kRows; ++i) {
    GameObject& root = world.CreateObject("enemy");
    root.transform().SetPosition(BodyCentre(i));
    root.SetLayer(enemyLayer);
    root.AddComponent<Rigidbody>().SetIsKinematic(true);
    auto& capsule = root.AddComponent<CapsuleCollider>();
    capsule.SetRadius(kBodyRadius);
    capsule.SetHeight(2);
    GameObject& head = world.CreateObject("head", &root.transform());
    head.SetLayer(enemyLayer);
    head.transform().SetLocalPosition({0, kHeadY, 0});
    head.AddComponent<SphereCollider>().SetRadius(kHeadRadius);
    root.AddComponent<Target>().stats = &stats;
  }
  std::vector<Shot*> shots;
  for (int i = 0; i < kBullets; ++i) {
    GameObject& g = world.CreateObject("bullet");
    g.SetLayer(bulletLayer);
    g.AddComponent<SphereCollider>().SetRadius(kRadius);
    Rigidbody& rb = g.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    Shot& s = g.AddComponent<Shot>();
    s.stats = &stats;
    s.body = &rb;
    s.Launch();
    // Spread the first wave over the flight so the load is even from the start.
    s.age = static_cast<int>(Uniform(0, 20));
    g.transform().SetPosition(g.transform().Position() + rb.Velocity() * (kStep * static_cast<float>(s.age)));
    shots.push_back(&s);
  }

  double seconds = 0;
  for (int step = 0; step < kSteps; ++step) {
    const auto t0 = std::chrono::steady_clock::now();
    world.Step(kStep);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (Shot* s : shots)
      if (!s->touched && !s->reset && Crossed(s->stepStart, s->transform().Position())) ++stats.tunnelled;
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double reference = ReferenceStepsPerSecond();
  std::printf(
      "BENCH physics-bullets steps_per_s=%.0f contacts=%ld head_hits=%ld body_hits=%ld tunnelled=%ld peak_rss_mb=%.1f "
      "ref_plain_ccd_steps_per_s=%.0f\n",
      kSteps / seconds, stats.contacts, stats.headHits, stats.bodyHits, stats.tunnelled,
      static_cast<double>(usage.ru_maxrss) / 1024.0, reference);
  if (stats.targetSide != stats.contacts) {
    std::fprintf(stderr, "bench_physics: %ld contacts on the bullets' side but %ld on the bodies' side\n", stats.contacts,
                 stats.targetSide);
    return 1;
  }
  return stats.tunnelled == 0 ? 0 : 1;
}
