#pragma once
// The 2D physics of a World, in its x-y plane, on Box2D (kept out of this header). Add it once
// with world.AddSystem<Physics2DWorld>(); bodies and colliders join it as they are enabled.
//
// Each physics step, at the world's fixed step: static and kinematic bodies take their
// placement from their transforms (a dynamic one too, when it was moved by hand), shapes whose
// scale or placement changed are rebuilt, the simulation steps, dynamic bodies write their
// placement back, then the begin-contact calls of the step run in the order the contacts began
// (Collider2D.h says who hears them). Scale 0 runs no step, so a frozen game stays frozen.
//
// What a contact call may destroy: anything. Every call holds both sides by handle and checks
// again that they live and are not being destroyed; a collider or body passed to Destroy leaves
// the simulation at the next step and hears of nothing more.

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/World.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

class Physics2DWorld : public System {
 public:
  Physics2DWorld();
  ~Physics2DWorld() override;
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  void OnPhysicsStep(World& world, float dt) override;
  void OnHierarchyChanged(World& world, Transform& moved) override;

  glm::vec2 Gravity() const;
  void SetGravity(const glm::vec2& g);

  // Simulated bodies (one per Rigidbody2D, and one per static collider); for tests.
  std::size_t BodyCount() const;

  struct Impl;

 private:
  friend class Collider2D;
  friend class Rigidbody2D;

  void AddCollider(Collider2D& c);
  void RemoveCollider(Collider2D& c);
  void RebuildCollider(Collider2D& c);
  void AddRigidbody(Rigidbody2D& rb);
  void RemoveRigidbody(Rigidbody2D& rb);
  void RigidbodyChanged(Rigidbody2D& rb);
  glm::vec2 BodyVelocity(const Rigidbody2D& rb) const;
  void SetBodyVelocity(Rigidbody2D& rb, const glm::vec2& v);
  Rigidbody2D* BodyOf(const Collider2D& c) const;

  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
