#pragma once
// The 3D physics of a World, on Bullet (kept out of this header). Add it once with
// world.AddSystem<PhysicsWorld>(); colliders and bodies join it as they are enabled.
//
// Each physics step: kinematic and static bodies take their placement from their transforms,
// the simulation steps, dynamic bodies write their placement back, then contact calls run:
// OnCollisionEnter for pairs of bodies that start touching (at least one of them dynamic),
// OnTriggerEnter, OnTriggerStay (every step the pair overlaps, the entering step included)
// and OnTriggerExit. Both sides of a contact get their calls, on every live component of the
// collider's object and of its body's object. A collider that is switched off or removed gets
// no further calls (and no exit). A collision's relativeVelocity is the receiver's velocity
// minus the other's, as they were at the start of the step.
//
// Small fast spheres (bullets) are swept along their path every step: they report the first
// thing they touch, including a collider they start the step inside (fired point-blank, or a
// collider moved onto them) and another fast sphere whose layer collides with theirs; a trigger
// zone counts where the step ends inside it or the path crosses it.
//
// What a contact call may destroy:
// - Anything, with Destroy: a component, collider or body passed to Destroy, or any component of
//   an object passed to it, gets no further contact call, in this step or the frame's later
//   steps. Its colliders and bodies leave the simulation and raycasts at once. The other side of
//   a contact that happened still hears of it (a bullet that destroys itself on a hit is still
//   reported to what it hit), and the pointers in that call stay valid to the end of the frame.
// - Anything, with DestroyImmediate (or a synchronous scene unload): what it frees gets no
//   further calls, and a contact whose other side it freed is not delivered to anyone after
//   that; nothing freed is ever handed to a call. Prefer Destroy: it keeps both sides informed.

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/World.h"
#include "engine/physics/PhysicsLayers.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
};

// Every layer but "Ignore Raycast".
constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << PhysicsLayers::kIgnoreRaycast);

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  explicit PhysicsWorld(const PhysicsLayers& layers);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void OnPhysicsStep(World& world, float dt) override;
  // Colliders moved under another body (or out of one) become part of that body at once.
  void OnHierarchyChanged(World& world, Transform& moved) override;

  // The nearest collider along the ray within maxDistance, on a layer in layerMask.
  // Trigger colliders are skipped unless hitTriggers. A zero direction hits nothing.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit* hit = nullptr,
               std::uint32_t layerMask = kDefaultRaycastLayers, bool hitTriggers = false) const;

  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& g);
  const PhysicsLayers& Layers() const;
  void SetLayers(const PhysicsLayers& layers);

  // Simulated objects (one per body, static collider or trigger); for tests and diagnostics.
  std::size_t ObjectCount() const;

  struct Impl;

 private:
  friend class Collider;
  friend class Rigidbody;

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void RebuildCollider(Collider& c);
  void AddRigidbody(Rigidbody& rb);
  void RemoveRigidbody(Rigidbody& rb);
  void RigidbodyModeChanged(Rigidbody& rb);
  void RigidbodyPropertiesChanged(Rigidbody& rb);
  glm::vec3 BodyVelocity(const Rigidbody& rb, bool angular) const;
  void SetBodyVelocity(Rigidbody& rb, const glm::vec3& v, bool angular);
  // Takes out colliders and bodies passed to Destroy (their OnDestroy comes at the end of the frame).
  void WithdrawDestroyed();
  // Components enabled before this system was added join at its first step.
  void JoinExisting(World& world);

  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
