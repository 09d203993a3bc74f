// What contact calls may destroy, and what the physics does with it afterwards.

#include <functional>
#include <set>
#include <string>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

// Everything freed so far; no later call may hand any of it over.
using FreedSet = std::set<const void*>;

// A receiver that checks every pointer it is given, and runs `action` at its first call.
class Watcher : public Component {
 public:
  FreedSet* freed = nullptr;
  int calls = 0;
  std::function<void(GameObject& other)> action;

  void OnCollisionEnter(const Collision& c) override {
    Check(c.gameObject);
    Check(c.collider);
    Check(c.rigidbody);
    for (const ContactPoint& p : c.contacts) {
      Check(p.thisCollider);
      Check(p.otherCollider);
    }
    Seen(*c.gameObject);
  }
  void OnTriggerEnter(Collider& o) override { Trigger(o); }
  void OnTriggerStay(Collider& o) override { Trigger(o); }
  void OnTriggerExit(Collider& o) override { Trigger(o); }

 private:
  void Check(const void* p) { EXPECT_EQ(freed->count(p), 0u) << "a call handed over a freed pointer"; }
  void Trigger(Collider& o) {
    Check(&o);
    Check(&o.gameObject());
    Seen(o.gameObject());
  }
  void Seen(GameObject& other) {
    EXPECT_EQ(freed->count(this), 0u) << "a freed component was called";
    ++calls;
    if (calls == 1 && action) {
      auto act = std::move(action);
      act(other);  // may free this component: nothing of it is touched afterwards
    }
  }
};

class LifetimeTest : public PhysicsTest {
 public:
  FreedSet freed;

  Watcher& Watch(GameObject& g) {
    auto& w = g.AddComponent<Watcher>();
    w.freed = &freed;
    return w;
  }
  std::vector<GameObject*> Roots(std::int32_t scene) const { return world.RootObjects(scene); }
  // Destroys at once, as a synchronous unload does, noting all it frees.
  void Kill(GameObject& g) {
    g.ForEachInHierarchy([&](GameObject& o) {
      freed.insert(&o);
      for (auto& c : o.Components()) freed.insert(c.get());
    });
    world.DestroyImmediate(g);
  }
};

// An enemy (a kinematic body: a box and a head sphere on a child) hit by two bullets in the same
// step, two receivers on every side. One receiver destroys something at once inside its call.
TEST_F(LifetimeTest, DestroyImmediateInsideCollisionCallsTouchesNothingFreed) {
  struct Scene {
    GameObject *enemy, *head, *b1, *b2;
    Watcher *e1, *e2, *h1, *w1, *w2, *v1, *v2;
  };
  struct Case {
    const char* name;
    std::function<void(LifetimeTest&, Scene&)> wire;
    bool b2HitsEnemy;  // the second bullet's contact must still be heard on both sides
  };
  const Case cases[] = {
      {"bullet frees itself", [](LifetimeTest& t, Scene& s) { s.w1->action = [&t, &s](GameObject&) { t.Kill(*s.b1); }; }, true},
      {"enemy frees the bullet", [](LifetimeTest& t, Scene& s) { s.e1->action = [&t](GameObject& o) { t.Kill(o); }; }, false},
      {"bullet frees the enemy", [](LifetimeTest& t, Scene& s) { s.w1->action = [&t](GameObject& o) { t.Kill(o); }; }, false},
      {"enemy frees itself", [](LifetimeTest& t, Scene& s) { s.e1->action = [&t, &s](GameObject&) { t.Kill(*s.enemy); }; }, false},
      {"head frees its own object", [](LifetimeTest& t, Scene& s) { s.h1->action = [&t, &s](GameObject&) { t.Kill(*s.head); }; },
       true},
      // A synchronous unload destroys every root of the scene at once, one after another.
      {"enemy unloads the scene",
       [](LifetimeTest& t, Scene& s) {
         for (GameObject* g : {s.enemy, s.b1, s.b2}) g->SetSceneId(77);
         s.e1->action = [&t](GameObject&) {
           for (GameObject* g : t.Roots(77)) t.Kill(*g);
         };
       },
       false},
  };
  std::vector<Scene> scenes;
  scenes.reserve(std::size(cases));  // actions refer to their scene
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at(10.0f * static_cast<float>(i), 0, 0);
    Scene s{};
    s.enemy = &Make("enemy", at);
    Add<BoxCollider>(*s.enemy).SetSize({2, 2, 0.5f});
    Body(*s.enemy, true);
    s.head = &Make("head", {0, 1.5f, 0}, &s.enemy->transform());
    Add<SphereCollider>(*s.head).SetRadius(0.4f);
    s.e1 = &Watch(*s.enemy);
    s.e2 = &Watch(*s.enemy);
    s.h1 = &Watch(*s.head);
    s.b1 = &Bullet(at + glm::vec3(0, 1.5f, -1.2f), {0, 0, 50}, "b1");
    s.b2 = &Bullet(at + glm::vec3(0, -0.5f, -1.2f), {0, 0, 50}, "b2");
    s.w1 = &Watch(*s.b1);
    s.w2 = &Watch(*s.b1);
    s.v1 = &Watch(*s.b2);
    s.v2 = &Watch(*s.b2);
    scenes.push_back(s);
    cases[i].wire(*this, scenes.back());
  }
  world.Frames(3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Scene& s = scenes[i];
    if (cases[i].b2HitsEnemy) {
      EXPECT_EQ(s.v1->calls, 1);
      EXPECT_EQ(s.v2->calls, 1);
      EXPECT_GE(s.e2->calls, 1);
    }
  }
}

// Two movers resting in a trigger zone, two receivers on every side; calls destroy at once.
TEST_F(LifetimeTest, DestroyImmediateInsideTriggerCallsTouchesNothingFreed) {
  struct Scene {
    GameObject *zone, *m1, *m2;
    Watcher *z1, *z2, *a1, *a2, *c1;
  };
  struct Case {
    const char* name;
    std::function<void(LifetimeTest&, Scene&)> wire;
  };
  const Case cases[] = {
      {"zone frees a mover", [](LifetimeTest& t, Scene& s) { s.z1->action = [&t](GameObject& o) { t.Kill(o); }; }},
      {"mover frees itself", [](LifetimeTest& t, Scene& s) { s.a1->action = [&t, &s](GameObject&) { t.Kill(*s.m1); }; }},
      {"mover frees the zone", [](LifetimeTest& t, Scene& s) { s.a1->action = [&t](GameObject& o) { t.Kill(o); }; }},
      {"zone frees itself", [](LifetimeTest& t, Scene& s) { s.z1->action = [&t, &s](GameObject&) { t.Kill(*s.zone); }; }},
  };
  std::vector<Scene> scenes;
  scenes.reserve(std::size(cases));  // actions refer to their scene
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at(10.0f * static_cast<float>(i), 0, 0);
    Scene s{};
    s.zone = &Make("zone", at);
    Add<BoxCollider>(*s.zone, true).SetSize({4, 4, 4});
    s.z1 = &Watch(*s.zone);
    s.z2 = &Watch(*s.zone);
    s.m1 = &Make("m1", at + glm::vec3(-0.5f, 0, 0));
    Add<SphereCollider>(*s.m1).SetRadius(0.25f);
    Body(*s.m1, true);
    s.a1 = &Watch(*s.m1);
    s.a2 = &Watch(*s.m1);
    s.m2 = &Make("m2", at + glm::vec3(0.5f, 0, 0));
    Add<SphereCollider>(*s.m2).SetRadius(0.25f);
    Body(*s.m2, true);
    s.c1 = &Watch(*s.m2);
    scenes.push_back(s);
    cases[i].wire(*this, scenes.back());
  }
  world.Frames(3);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // A mover nobody freed keeps its enter and stays as long as the zone lives.
    const Scene& s = scenes[i];
    if (freed.count(s.zone)) continue;
    for (auto [mover, log] : {std::pair{s.m1, s.a2}, std::pair{s.m2, s.c1}})
      if (!freed.count(mover)) {
        EXPECT_EQ(log->calls, 4);
      }
  }
}

// Passed to Destroy inside a contact call: out of contact calls and of the physics at once, for
// the rest of a frame of five physics steps.
TEST_F(LifetimeTest, DestroyedInsideContactCallLeavesAtOnce) {
  enum class Target { Receiver, Collider, Body, Object };
  struct Case {
    const char* name;
    Target target;
  } cases[] = {{"receiver", Target::Receiver}, {"collider", Target::Collider}, {"body", Target::Body}, {"object", Target::Object}};
  // Counts live outside the components: destroyed ones are freed at the end of the frame.
  struct Stays {
    int receiver = 0, other = 0, zone = 0;
  };
  class CountStays : public Component {
   public:
    int* stays = nullptr;
    void OnTriggerStay(Collider&) override { ++*stays; }
  };
  class DestroyOnStay : public CountStays {
   public:
    Component* victim = nullptr;
    GameObject* victimObject = nullptr;
    void OnTriggerStay(Collider& o) override {
      CountStays::OnTriggerStay(o);
      if (victimObject) world().Destroy(*victimObject);
      if (victim) world().Destroy(*victim);
      victim = nullptr;
      victimObject = nullptr;
    }
  };
  std::vector<Stays> stays(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 at(10.0f * static_cast<float>(i), 0, 0);
    GameObject& zone = Make("zone", at);
    Add<BoxCollider>(zone, true).SetSize({4, 4, 4});
    zone.AddComponent<CountStays>().stays = &stays[i].zone;
    GameObject& mover = Make("mover", at);
    auto& sphere = Add<SphereCollider>(mover);
    sphere.SetRadius(0.25f);
    Rigidbody& rb = Body(mover, true);
    auto& receiver = mover.AddComponent<DestroyOnStay>();
    receiver.stays = &stays[i].receiver;
    mover.AddComponent<CountStays>().stays = &stays[i].other;
    switch (cases[i].target) {
      case Target::Receiver:
        receiver.victim = &receiver;
        break;
      case Target::Collider:
        receiver.victim = &sphere;
        break;
      case Target::Body:
        receiver.victim = &rb;
        break;
      case Target::Object:
        receiver.victimObject = &mover;
        break;
    }
  }
  world.Frame(0.1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(stays[i].receiver, 1);
    if (cases[i].target == Target::Receiver) {
      // Only the destroyed receiver leaves; its neighbour and the zone go on.
      EXPECT_EQ(stays[i].other, 5);
      EXPECT_EQ(stays[i].zone, 5);
    } else {
      // The pair is gone from the next step on; a body-less trigger pair never meets.
      EXPECT_LE(stays[i].other, 1);
      EXPECT_EQ(stays[i].zone, 1);
    }
  }
}

// A wall whose collider a bullet's contact call destroys stops the next bullet no more, even
// in the same frame, and raycasts pass where it stood.
TEST_F(LifetimeTest, ColliderDestroyedInsideContactCallStopsNothingLaterInTheFrame) {
  class DestroyWall : public Recorder {
   public:
    void OnCollisionEnter(const Collision& c) override {
      Recorder::OnCollisionEnter(c);
      if (Collider* wall = c.collider) world().Destroy(*wall);
      RaycastHit hit;
      rayHit = world().GetSystem<PhysicsWorld>()->Raycast({-1, 0, -3}, {0, 0, 1}, 6, &hit);
    }
    bool rayHit = true;
  };
  GameObject& wall = Make("wall", {0, 0, 0});
  Add<BoxCollider>(wall).SetSize({4, 4, 0.5f});
  Recorder& wallLog = Record(wall);
  GameObject& first = Bullet({0, 0, -1.2f}, {0, 0, 50}, "first");
  auto& hit = first.AddComponent<DestroyWall>();
  GameObject& second = Bullet({1, 0, -3.5f}, {0, 0, 50}, "second");
  Recorder& secondLog = Record(second);
  world.Frame(0.1);  // five steps: the first bullet hits at the first, the second would at the third
  EXPECT_EQ(hit.collisions.size(), 1u);
  EXPECT_FALSE(hit.rayHit);
  EXPECT_LE(wallLog.collisions.size(), 1u);  // none once its collider is destroyed
  EXPECT_TRUE(secondLog.collisions.empty());
  EXPECT_GT(second.transform().Position().z, 0.5f);
}

}  // namespace
}  // namespace physics_test
