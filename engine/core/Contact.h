#pragma once
// What a contact callback receives. The physics module fills these in.

#include <vector>

#include <glm/glm.hpp>

namespace engine {

class GameObject;
class Collider;
class Rigidbody;

struct ContactPoint {
  glm::vec3 point{0};
  glm::vec3 normal{0};               // from the other side toward the receiving side
  Collider* thisCollider = nullptr;  // the collider on the receiving side
  Collider* otherCollider = nullptr;
  float separation = 0;
};

struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other body, if any
  glm::vec3 relativeVelocity{0};
  std::vector<ContactPoint> contacts;
};

}  // namespace engine
