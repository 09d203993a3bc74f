#include <cmath>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/physics/PhysicsLayers.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

class ContactTest : public PhysicsTest {
 protected:
  // An enemy: a body on the root (dynamic, held still), a capsule and a head sphere on children.
  struct Enemy {
    GameObject* root;
    CapsuleCollider* body;
    SphereCollider* head;
    Recorder* log;
  };
  Enemy MakeEnemy(const glm::vec3& at, std::int32_t bodyLayer = 0, std::int32_t headLayer = 0) {
    GameObject& root = Make("enemy", at);
    Rigidbody& rb = Body(root, false);
    rb.SetConstraints(RigidbodyConstraints::FreezeAll);
    GameObject& bodyObj = Make("enemyBody", {0, 1, 0}, &root.transform());
    GameObject& headObj = Make("enemyHead", {0, 2.3f, 0}, &root.transform());
    bodyObj.SetLayer(bodyLayer);
    headObj.SetLayer(headLayer);
    auto& capsule = Add<CapsuleCollider>(bodyObj);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(2);
    auto& head = Add<SphereCollider>(headObj);
    head.SetRadius(0.3f);
    return {&root, &capsule, &head, &Record(root)};
  }
};

TEST_F(ContactTest, CompoundReportsWhichColliderWasHitOnBothSides) {
  struct Case {
    float aimY;
    bool head;
  } cases[] = {{2.3f, true}, {2.5f, true}, {1.0f, false}, {0.2f, false}, {1.3f, false}};
  std::vector<Enemy> enemies;
  std::vector<Recorder*> bullets;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float x = 10.0f * static_cast<float>(i);
    enemies.push_back(MakeEnemy({x, 0, 0}));
    GameObject& b = Bullet({x, cases[i].aimY, -7.3f}, {0, 0, 50});
    bullets.push_back(&Record(b));
  }
  EXPECT_EQ(enemies[0].head->AttachedRigidbody(), enemies[0].root->GetComponent<Rigidbody>());
  world.Frames(15);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("aim at y=" + std::to_string(cases[i].aimY));
    const Enemy& e = enemies[i];
    Collider* expected = cases[i].head ? static_cast<Collider*>(e.head) : e.body;
    ASSERT_EQ(e.log->collisions.size(), 1u);
    ASSERT_EQ(bullets[i]->collisions.size(), 1u);
    const Collision& onEnemy = e.log->collisions[0];
    const Collision& onBullet = bullets[i]->collisions[0];
    ASSERT_FALSE(onEnemy.contacts.empty());
    EXPECT_EQ(onEnemy.contacts[0].thisCollider, expected);
    EXPECT_EQ(onEnemy.gameObject, &bullets[i]->gameObject());
    EXPECT_EQ(onEnemy.rigidbody, bullets[i]->gameObject().GetComponent<Rigidbody>());
    EXPECT_EQ(onBullet.gameObject, e.root);  // the body's object, not the child's
    EXPECT_EQ(onBullet.collider, expected);
    EXPECT_EQ(onBullet.contacts[0].otherCollider, expected);
    EXPECT_EQ(onBullet.contacts[0].thisCollider, bullets[i]->gameObject().GetComponent<Collider>());
    // Normals point from the other side toward the receiver: the bullet came from -z.
    EXPECT_LT(onBullet.contacts[0].normal.z, 0);
    EXPECT_GT(onEnemy.contacts[0].normal.z, 0);
    EXPECT_NEAR(onBullet.relativeVelocity.z, 50, 1e-3f);
    EXPECT_NEAR(onEnemy.relativeVelocity.z, -50, 1e-3f);
  }
}

// Shots of radius 0.1 at 50 units/s (1 unit per 0.02 s step) against 0.5-thick targets, at
// many starting phases: every one reports its contact and none ends up beyond the target.
TEST_F(ContactTest, FastSmallSpheresDoNotTunnelThroughThinColliders) {
  enum Kind { Box, RotatedBox, Capsule, Sphere, KinematicBox };
  const int kinds = 5, shots = 40;
  std::vector<Recorder*> logs;
  std::vector<GameObject*> targets;
  for (int k = 0; k < kinds; ++k) {
    for (int s = 0; s < shots; ++s) {
      const glm::vec3 at(6.0f * static_cast<float>(k), 3.0f * static_cast<float>(s), 0);
      GameObject& t = Make("target", at);
      switch (k) {
        case Box:
          Add<BoxCollider>(t).SetSize({2, 2, 0.5f});
          break;
        case RotatedBox:
          t.transform().SetEulerAngles({0, 30, 10});
          Add<BoxCollider>(t).SetSize({2, 2, 0.5f});
          break;
        case Capsule: {
          auto& c = Add<CapsuleCollider>(t);
          c.SetRadius(0.25f);
          c.SetHeight(2);
          break;
        }
        case Sphere:
          Add<SphereCollider>(t).SetRadius(0.25f);
          break;
        case KinematicBox:
          Add<BoxCollider>(t).SetSize({2, 2, 0.5f});
          Body(t, true);
          break;
      }
      targets.push_back(&t);
      // Start points spread over two steps of travel so every phase against the target occurs.
      const float start = -10.0f - 2.0f * static_cast<float>(s) / shots;
      GameObject& b = Bullet(at + glm::vec3(0.03f * static_cast<float>(s % 5), 0.02f * static_cast<float>(s % 3), start),
                             {0, 0, 50});
      logs.push_back(&Record(b));
    }
  }
  world.Frames(30);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    SCOPED_TRACE("target kind " + std::to_string(i / shots) + ", shot " + std::to_string(i % shots));
    ASSERT_EQ(logs[i]->collisions.size(), 1u);
    // First touch on the side it came from; a glancing shot off a round or turned target may
    // slide on, one against a flat face stays in front of it.
    const ContactPoint& p = logs[i]->collisions[0].contacts.at(0);
    EXPECT_LT(p.normal.z, 0);
    EXPECT_LT(p.point.z - targets[i]->transform().Position().z, 0.01f);
    if (i / shots == Box || i / shots == KinematicBox) {
      EXPECT_LT(logs[i]->transform().Position().z - targets[i]->transform().Position().z, 0.01f);
    }
  }
}

TEST_F(ContactTest, DeadEnemyLayerLetsBulletsPassWhileLiveLayerStopsThem) {
  RegisterPhysicsTypes();
  AssetDatabase db(world, SWAYSHOT_SOURCE_DIR "/assets");
  const PhysicsLayers layers = PhysicsLayers::FromConfig(*db.LoadConfig<PhysicsLayersConfig>("configs/physics_layers.json"));
  physics.SetLayers(layers);
  const std::int32_t enemy = layers.LayerOf("Enemy"), dead = layers.LayerOf("DeadEnemy"), bullet = layers.LayerOf("Bullet");
  ASSERT_EQ(enemy, 7);
  ASSERT_EQ(dead, 8);
  ASSERT_GE(bullet, 0);

  struct Case {
    std::int32_t bodyLayer, headLayer;
    float aimY;
    bool hit;
  } cases[] = {{7, 7, 1.0f, true},
               {8, 8, 1.0f, false},
               {8, 8, 2.3f, false},
               {7, 8, 2.3f, false},  // children are filtered one by one
               {7, 8, 1.0f, true}};
  std::vector<Enemy> enemies;
  std::vector<Recorder*> bullets;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float x = 10.0f * static_cast<float>(i);
    enemies.push_back(MakeEnemy({x, 0, 0}, cases[i].bodyLayer, cases[i].headLayer));
    GameObject& b = Bullet({x, cases[i].aimY, -5.5f}, {0, 0, 50});
    b.SetLayer(bullet);
    bullets.push_back(&Record(b));
  }
  world.Frames(20);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(enemies[i].log->collisions.size(), cases[i].hit ? 1u : 0u);
    EXPECT_EQ(bullets[i]->collisions.size(), cases[i].hit ? 1u : 0u);
    if (!cases[i].hit) {
      EXPECT_GT(bullets[i]->transform().Position().z, 5.0f);
    }
  }

  // An enemy that dies mid-game changes layer: the next bullet passes.
  GameObject& b = Bullet({0, 1.0f, -5.5f}, {0, 0, 50});
  b.SetLayer(bullet);
  Recorder& second = Record(b);
  enemies[0].body->gameObject().SetLayer(dead);
  enemies[0].head->gameObject().SetLayer(dead);
  world.Frames(20);
  EXPECT_TRUE(second.collisions.empty());
  EXPECT_EQ(enemies[0].log->collisions.size(), 1u);
}

// A fast sphere that starts a step overlapping a collider reports the contact: one fired from
// inside its target (point-blank), and one onto which a collider is moved while it flies.
TEST_F(ContactTest, FastSphereStartingInsideAColliderReportsTheContact) {
  enum Shape { Box, Capsule, Sphere };
  struct Case {
    const char* name;
    Shape shape;
    bool kinematic;
    bool movedOnto;  // the target is put onto the flying sphere instead of the sphere fired inside it
  } cases[] = {{"inside a box", Box, false, false},           {"inside a capsule", Capsule, false, false},
               {"inside a sphere", Sphere, false, false},     {"inside a kinematic box", Box, true, false},
               {"box moved onto it", Box, false, true},       {"kinematic box moved onto it", Box, true, true},
               {"capsule moved onto it", Capsule, true, true}};
  std::vector<Recorder*> shots, targets;
  std::vector<GameObject*> targetObjects;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at(0, 0, 10.0f * static_cast<float>(i));
    GameObject& t = Make("target", cases[i].movedOnto ? at + glm::vec3(0, 20, 0) : at);
    switch (cases[i].shape) {
      case Box:
        Add<BoxCollider>(t).SetSize({1, 1, 0.5f});
        break;
      case Capsule: {
        auto& c = Add<CapsuleCollider>(t);
        c.SetRadius(0.3f);
        c.SetHeight(2);
        break;
      }
      case Sphere:
        Add<SphereCollider>(t).SetRadius(0.4f);
        break;
    }
    if (cases[i].kinematic) Body(t, true);
    targets.push_back(&Record(t));
    targetObjects.push_back(&t);
    // Across the x axis at 50 units/s: one unit per step.
    GameObject& b = Bullet(cases[i].movedOnto ? at + glm::vec3(-2.3f, 0, 0) : at + glm::vec3(0.05f, 0.05f, 0), {50, 0, 0});
    shots.push_back(&Record(b));
  }
  world.Frames(2);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].movedOnto) targetObjects[i]->transform().SetPosition(shots[i]->transform().Position() + glm::vec3(0.05f, 0, 0));
  world.Frames(3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(shots[i]->collisions.size(), 1u);
    EXPECT_EQ(targets[i]->collisions.size(), 1u);
    if (shots[i]->collisions.size() != 1u || targets[i]->collisions.size() != 1u) continue;
    EXPECT_EQ(shots[i]->collisions[0].gameObject, targetObjects[i]);
    EXPECT_EQ(targets[i]->collisions[0].gameObject, &shots[i]->gameObject());
    const ContactPoint& p = shots[i]->collisions[0].contacts.at(0);
    EXPECT_EQ(p.otherCollider, targetObjects[i]->GetComponent<Collider>());
    EXPECT_NEAR(glm::length(p.normal), 1.0f, 1e-4f);
  }
}

// Two fast spheres whose layers collide meet, head on or crossing; on layers that do not
// collide they pass each other.
TEST_F(ContactTest, FastSpheresOnCollidingLayersMeet) {
  PhysicsLayers layers;
  layers.SetCollides(9, 9, false);
  physics.SetLayers(layers);
  struct Case {
    const char* name;
    glm::vec3 velocityB;
    std::int32_t layer;
    bool meet;
  } cases[] = {{"head on", {-50, 0, 0}, 0, true},
               {"crossing", {0, 0, -50}, 0, true},
               {"one slow", {-0.5f, 0, 0}, 0, true},
               {"layers that ignore each other", {-50, 0, 0}, 9, false}};
  std::vector<std::pair<Recorder*, Recorder*>> pairs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at(0, 10.0f * static_cast<float>(i), 0);
    GameObject& a = Bullet(at + glm::vec3(-3.3f, 0, 0), {50, 0, 0}, "a");
    const bool crossing = cases[i].velocityB.z != 0;
    const bool slow = glm::length(cases[i].velocityB) < 1;
    GameObject& b = Bullet(at + (crossing ? glm::vec3(0, 0, 3.3f)
                                 : slow   ? glm::vec3(0)
                                          : glm::vec3(3.3f, 0, 0)),
                           cases[i].velocityB, "b");
    a.SetLayer(cases[i].layer);
    b.SetLayer(cases[i].layer);
    pairs.emplace_back(&Record(a), &Record(b));
  }
  world.Frames(10);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto [a, b] = pairs[i];
    EXPECT_EQ(a->collisions.size(), cases[i].meet ? 1u : 0u);
    EXPECT_EQ(b->collisions.size(), cases[i].meet ? 1u : 0u);
    if (!cases[i].meet || a->collisions.size() != 1u || b->collisions.size() != 1u) continue;
    EXPECT_EQ(a->collisions[0].gameObject, &b->gameObject());
    EXPECT_EQ(b->collisions[0].gameObject, &a->gameObject());
    // Met where they touched, not after passing through each other.
    const ContactPoint& p = a->collisions[0].contacts.at(0);
    EXPECT_LT(p.normal.x, 0);
    EXPECT_LT(p.point.x, 0.5f);
  }
}

// Self-destroying bullets: the other side still gets its call for the same contact, and a
// destroyed object gets nothing after its step, even with several steps in one frame.
class DestroyOnHit : public Recorder {
 public:
  void OnCollisionEnter(const Collision& c) override {
    Recorder::OnCollisionEnter(c);
    world().Destroy(gameObject());
  }
};

TEST_F(ContactTest, DestroyedObjectGetsNoCallsAfterItsStep) {
  GameObject& wall = Make("wall", {0, 0, 0});
  Add<BoxCollider>(wall).SetSize({4, 4, 0.5f});
  Recorder& wallLog = Record(wall);
  GameObject& b = Make("bullet", {0, 0, -1.5f});
  Add<SphereCollider>(b).SetRadius(0.1f);
  Body(b, false).SetVelocity({0, 0, 50});
  auto& self = b.AddComponent<DestroyOnHit>();
  Handle<GameObject> handle(&b);

  world.Frame(0.1);  // five physics steps in one frame
  ASSERT_EQ(wallLog.collisions.size(), 1u);
  EXPECT_EQ(wallLog.collisions[0].gameObject, &b);
  EXPECT_TRUE(handle.IsNull());  // gone at the end of the frame
  (void)self;
  world.Frames(5);
  EXPECT_EQ(wallLog.collisions.size(), 1u);
}

TEST_F(ContactTest, RestingBodyEntersOnceAndFallsUnderGravity) {
  GameObject& ground = Make("ground", {0, -0.5f, 0});
  Add<BoxCollider>(ground).SetSize({20, 1, 20});
  GameObject& box = Make("box", {0, 2, 0});
  Add<BoxCollider>(box);
  Body(box, false, true);
  Recorder& log = Record(box);
  world.RunFor(3);
  EXPECT_EQ(log.collisions.size(), 1u);
  EXPECT_EQ(log.collisions[0].gameObject, &ground);
  EXPECT_EQ(log.collisions[0].rigidbody, nullptr);
  EXPECT_NEAR(box.transform().Position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace physics_test
