/*
 * Gives the physics tests a fresh world for each test and short calls to fill it. A test makes
 * objects, adds colliders and bodies, runs frames, then reads transforms, the counters of a
 * recorder or the journal. Recorders made through the fixture share that one journal, so its lines
 * show the order of calls across objects.
 */
#pragma once
// A headless world with a PhysicsWorld and helpers to put bodies into it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/support/TestWorld.h"

namespace physics_test {

using namespace engine;

// Writes every contact call it gets to a shared journal: "<who> <call> <other object>".
class Recorder : public Component {
 public:
  // May stay null, as when the component is added without the fixture's helper: calls are then
  // counted but not written down.
  std::vector<std::string>* journal = nullptr;
  int enters = 0, stays = 0, exits = 0;
  std::vector<Collision> collisions;
  std::vector<long> collisionSteps;

  void OnTriggerEnter(Collider& o) override {
    ++enters;
    Note("enter", o);
  }
  void OnTriggerStay(Collider& o) override {
    ++stays;
    Note("stay", o);
  }
  void OnTriggerExit(Collider& o) override {
    ++exits;
    Note("exit", o);
  }
  void OnCollisionEnter(const Collision& c) override {
    // The copy holds plain pointers, so follow them only while the objects they name are alive.
    collisions.push_back(c);
    if (journal) journal->push_back(gameObject().Name() + " collision " + c.gameObject->Name());
  }

 private:
  void Note(const char* what, Collider& o) {
    if (journal) journal->push_back(gameObject().Name() + " " + what + " " + o.gameObject().Name());
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  testing_support::TestWorld world;
  // Initialised from the world, so it must stay declared after it.
  PhysicsWorld& physics = world.AddSystem<PhysicsWorld>();
  std::vector<std::string> journal;

  GameObject& Make(const std::string& name, const glm::vec3& at, Transform* parent = nullptr) {
    GameObject& g = world.CreateObject(name, parent);
    // With a parent, the position is relative to it: {0, 1.3, 0} under an unrotated, unscaled root
    // at {0, 0, 5} ends up at {0, 1.3, 5}.
    if (parent)
      g.transform().SetLocalPosition(at);
    else
      g.transform().SetPosition(at);
    return g;
  }
  Recorder& Record(GameObject& g) {
    auto& r = g.AddComponent<Recorder>();
    r.journal = &journal;
    return r;
  }
  template <class C>
  C& Add(GameObject& g, bool trigger = false) {
    C& c = g.AddComponent<C>();
    c.SetIsTrigger(trigger);
    return c;
  }
  Rigidbody& Body(GameObject& g, bool kinematic, bool gravity = false) {
    Rigidbody& rb = g.AddComponent<Rigidbody>();
    rb.SetIsKinematic(kinematic);
    rb.SetUseGravity(gravity);
    return rb;
  }
  // A dynamic sphere of radius 0.1 flying along `velocity`, without gravity.
  GameObject& Bullet(const glm::vec3& at, const glm::vec3& velocity, const std::string& name = "bullet") {
    GameObject& g = Make(name, at);
    Add<SphereCollider>(g).SetRadius(0.1f);
    Body(g, false).SetVelocity(velocity);
    return g;
  }
};

}  // namespace physics_test
