// The 2D bodies and contacts the sample game stands on: stepping at the fixed step, impulses,
// begin-contact calls for solids and triggers (also on a body's children), shapes that follow
// their scale, and what a contact call may destroy.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/GameObject.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::BodyType2D;
using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Collision2D;
using engine::GameObject;
using engine::Rigidbody2D;

// Writes every call it hears, and may act on it.
struct Listener : engine::Component, engine::ContactListener2D {
  std::vector<std::string>* log = nullptr;
  std::vector<Collision2D> collisions;
  std::function<void(Collider2D&)> onAny;
  void OnTriggerEnter2D(Collider2D& other) override {
    log->push_back(gameObject().Name() + " trigger " + other.gameObject().Name());
    if (onAny) onAny(other);
  }
  void OnCollisionEnter2D(const Collision2D& c) override {
    log->push_back(gameObject().Name() + " hit " + c.gameObject->Name());
    collisions.push_back(c);
    if (onAny) onAny(*c.collider);
  }
};

class Physics2D : public ::testing::Test {
 protected:
  testing_support::TestWorld world;
  engine::Physics2DWorld& physics = world.AddSystem<engine::Physics2DWorld>();
  std::vector<std::string> calls;

  Listener& Listen(GameObject& g) {
    auto& l = g.AddComponent<Listener>();
    l.log = &calls;
    return l;
  }
  GameObject& Ball(glm::vec2 at, float gravityScale = 1) {
    auto& g = world.CreateObject("ball");
    g.transform().SetPosition({at, 0});
    auto& rb = g.AddComponent<Rigidbody2D>();
    rb.SetGravityScale(gravityScale);
    rb.SetFreezeRotation(true);
    g.AddComponent<CircleCollider2D>();
    return g;
  }
  GameObject& Box(const std::string& name, glm::vec2 at, glm::vec2 scale, engine::Transform* parent = nullptr) {
    auto& g = world.CreateObject(name, parent);
    g.transform().SetLocalPosition({at, 0});
    g.transform().SetLocalScale({scale, 1});
    g.AddComponent<BoxCollider2D>();
    return g;
  }
};

TEST_F(Physics2D, BodiesStepAtTheFixedStepTakeImpulsesByMassAndStandStillAtScaleZero) {
  GameObject& ball = Ball({0, 10});
  auto* rb = ball.GetComponent<Rigidbody2D>();
  rb->SetMass(2);
  world.Frame();
  EXPECT_NEAR(rb->Velocity().y, -9.81f * 0.02f, 1e-4f);
  EXPECT_LT(ball.transform().Position().y, 10.0f);

  rb->SetVelocity({0, 0});
  rb->AddImpulse({0, 4});  // 4 / 2 kg
  EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-5f);

  world.time().SetTimeScale(0);
  const glm::vec3 before = ball.transform().Position();
  world.Frames(10);
  EXPECT_EQ(ball.transform().Position(), before);
  EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-5f);

  // Kinematic and static bodies take no impulse; a body out of the world keeps its velocity.
  rb->SetBodyType(BodyType2D::Kinematic);
  rb->AddImpulse({0, 100});
  EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-5f);
  rb->SetBodyType(BodyType2D::Dynamic);
  rb->SetEnabled(false);
  EXPECT_NEAR(rb->Velocity().y, 2.0f, 1e-5f);
  rb->AddImpulse({0, 2});
  EXPECT_NEAR(rb->Velocity().y, 3.0f, 1e-5f);
  EXPECT_THROW(rb->SetMass(0), std::invalid_argument);
}

TEST_F(Physics2D, ABallLandingOnAStaticBoxBeginsOneContactOnBothSides) {
  GameObject& ground = Box("ground", {0, -0.5f}, {20, 1});
  Listen(ground);
  GameObject& ball = Ball({0, 2});
  Listener& heard = Listen(ball);
  world.Frames(60);  // falls 1.5, lands and rests

  // Sides in the order they were made.
  EXPECT_EQ(calls, (std::vector<std::string>{"ground hit ball", "ball hit ground"}));
  ASSERT_EQ(heard.collisions.size(), 1u);
  const Collision2D& c = heard.collisions[0];
  EXPECT_EQ(c.collider, ground.GetComponent<Collider2D>());
  EXPECT_EQ(c.otherCollider, ball.GetComponent<Collider2D>());
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_LT(c.relativeVelocity.y, -1.0f);  // it came down
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.contacts[0].normal.y, 0.9f);  // from the ground up toward the ball
  EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.02f);
}

TEST_F(Physics2D, ATriggerOnAKinematicBodysChildReportsToTheBodyAndFollowsItsScale) {
  // A gate sweeping left over a floating ball: its body object hears of its children.
  auto& gate = world.CreateObject("gate");
  gate.transform().SetPosition({6, 0, 0});
  gate.AddComponent<Rigidbody2D>().SetBodyType(BodyType2D::Kinematic);
  Listen(gate);
  GameObject& sensor = Box("sensor", {0, 0}, {0.2f, 1}, &gate.transform());
  sensor.GetComponent<Collider2D>()->SetIsTrigger(true);
  GameObject& wall = Box("wall", {2, 0}, {0.5f, 1}, &gate.transform());
  Ball({0, 5}, 0);
  Listen(*world.Find("ball"));
  world.Frame();
  EXPECT_EQ(physics.BodyCount(), 2u);  // the gate with its two colliders, and the ball
  EXPECT_EQ(sensor.GetComponent<Collider2D>()->AttachedRigidbody(), gate.GetComponent<Rigidbody2D>());

  // Both are 1 high around y = 0: they pass under the ball until they grow tall enough.
  auto sweep = [&] {
    for (int i = 0; i < 100; ++i) {
      gate.transform().SetPosition(gate.transform().Position() + glm::vec3(-0.1f, 0, 0));
      world.Frame();
    }
  };
  sweep();
  EXPECT_TRUE(calls.empty());
  gate.transform().SetPosition({6, 0, 0});
  sensor.transform().SetLocalScale({0.2f, 12, 1});
  wall.transform().SetLocalScale({0.5f, 12, 1});
  sweep();
  EXPECT_EQ(calls, (std::vector<std::string>{"gate trigger ball", "ball trigger sensor", "gate hit ball", "ball hit wall"}));

  // Taken out from under the gate, the wall stands on its own; put back, it rides again.
  wall.transform().SetParent(nullptr);
  EXPECT_EQ(wall.GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
  EXPECT_EQ(physics.BodyCount(), 3u);
  wall.transform().SetParent(&gate.transform());
  EXPECT_EQ(wall.GetComponent<Collider2D>()->AttachedRigidbody(), gate.GetComponent<Rigidbody2D>());
  EXPECT_EQ(physics.BodyCount(), 2u);
}

TEST_F(Physics2D, AContactCallMayDestroyEitherSideAndWhatIsDestroyedHearsNothingMore) {
  GameObject& ground = Box("ground", {0, -0.5f}, {20, 1});
  Listener& groundHears = Listen(ground);
  Listen(ground);  // a second listener on the same object
  // The first ground listener destroys the ball at once: nobody hears of that contact after it
  // (the second ground listener neither), and nothing freed is handed to a call.
  groundHears.onAny = [&](Collider2D& other) { world.DestroyImmediate(other.gameObject()); };
  Ball({0, 1.2f});
  Listen(*world.Find("ball"));
  world.Frames(30);
  EXPECT_EQ(calls, (std::vector<std::string>{"ground hit ball"}));
  EXPECT_EQ(world.Find("ball"), nullptr);
  EXPECT_EQ(physics.BodyCount(), 1u);

  // A collider passed to Destroy leaves the simulation at the next step: the next ball falls through.
  calls.clear();
  groundHears.onAny = nullptr;
  world.Destroy(*ground.GetComponent<Collider2D>());
  GameObject& next = Ball({0, 1.2f});
  Listen(next);
  world.Frames(30);
  EXPECT_TRUE(calls.empty());
  EXPECT_LT(next.transform().Position().y, 0.0f);

  // A body switched off leaves its colliders standing on their own.
  calls.clear();
  auto& platform = world.CreateObject("platform");
  platform.transform().SetPosition({0, -20, 0});
  auto& rb = platform.AddComponent<Rigidbody2D>();
  rb.SetGravityScale(0);
  Box("deck", {0, 0}, {20, 1}, &platform.transform());
  world.Frame();
  rb.SetEnabled(false);
  EXPECT_EQ(world.Find("deck")->GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
  world.Frames(150);
  EXPECT_NEAR(next.transform().Position().y, -19.0f, 0.05f);
  EXPECT_EQ(calls, (std::vector<std::string>{"ball hit deck"}));
}

TEST_F(Physics2D, ShapesAndBodiesComeFromSceneDataAndAMassThatCannotBeIsRefusedAloud) {
  engine::RegisterPhysics2DComponents();
  char tmpl[] = "/tmp/swayshot-physics2d-XXXXXX";
  const std::filesystem::path root = mkdtemp(tmpl);
  std::filesystem::create_directories(root / "scenes");
  std::ofstream(root / "scenes/drop.json") << R"({"objects": [
    {"name": "floor", "position": [0, -0.5, 0], "scale": [10, 1, 1], "components": [{"type": "BoxCollider2D"}]},
    {"name": "ball", "position": [0, 3, 0], "components": [
      {"type": "Rigidbody2D", "fields": {"_mass": 0, "_freezeRotation": true}},
      {"type": "CircleCollider2D", "fields": {"_radius": 0.25}}]}]})";
  testing_support::LogCapture log;
  engine::AssetDatabase db(world, root);
  auto& scenes = world.AddSystem<engine::SceneManager>(world, db);
  scenes.LoadScene("drop");
  EXPECT_TRUE(log.Contains("Rigidbody2D on 'ball': _mass must be a positive number, got 0"))
      << (log.Lines().empty() ? "" : log.Lines()[0]);
  auto* rb = world.Find("ball")->GetComponent<Rigidbody2D>();
  EXPECT_EQ(rb->Mass(), 1.0f);
  world.Frames(100);
  EXPECT_NEAR(world.Find("ball")->transform().Position().y, 0.25f, 0.02f);
  std::filesystem::remove_all(root);
}

}  // namespace
