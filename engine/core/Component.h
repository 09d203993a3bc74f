#pragma once
// Behaviour attached to a game object. The world calls the On... steps in the frame order:
// OnCreate once the object exists and is active (after injection), OnEnable/OnDisable as the
// component becomes live or stops being live, OnFirstFrame before its first OnFrame,
// OnFrame every frame, OnPhysicsStep every physics step, OnAfterFrame after all OnFrame calls,
// OnDestroy when it goes away. Contact calls are made by the physics module. What may be
// destroyed from where, and what a routine may await: Object.h and Routine.h.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Contact.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Time;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& gameObject() const { return *_gameObject; }
  Transform& transform() const;
  World& world() const;
  Time& time() const;

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled, on an active object, created and not being destroyed.
  bool IsActiveAndEnabled() const { return _live; }
  // Destroy or DestroyImmediate was asked for it or its object (it may still be running its
  // last calls, or waiting for the end of the frame).
  bool IsBeingDestroyed() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Timed routines owned by this component. The routine's first step runs inside this call.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();
  // Calls fn after `delay` seconds of scaled time, unless this component is destroyed first.
  void Invoke(std::function<void()> fn, float delay);

  // Contact calls, made by the physics module inside the physics step.
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerStay(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
  virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnFirstFrame() {}
  // The world drops a component from a per-frame list the first time the base version
  // runs, so components pay only for the calls they override.
  virtual void OnFrame() { DropCall(kCallFrame); }
  virtual void OnAfterFrame() { DropCall(kCallAfterFrame); }
  virtual void OnPhysicsStep() { DropCall(kCallPhysics); }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class World;
  friend class GameObject;

  static constexpr std::uint8_t kCallFrame = 1, kCallAfterFrame = 2, kCallPhysics = 4;
  void DropCall(std::uint8_t call) {
    _calls &= static_cast<std::uint8_t>(~call);
    _run &= static_cast<std::uint8_t>(~call);
  }
  // The per-frame calls to make now: one test in the frame loop.
  void UpdateRun() { _run = (_live && _started) ? _calls : 0; }

  GameObject* _gameObject = nullptr;
  bool _enabled = true;
  bool _injected = false;
  bool _created = false;
  bool _started = false;
  bool _live = false;
  bool _listed = false;                                               // in the world's per-frame lists
  bool _destroyed = false;                                            // destroyed or being destroyed: lookups skip it
  bool _ended = false;                                                // its last calls have run
  std::uint8_t _calls = kCallFrame | kCallAfterFrame | kCallPhysics;  // overridden (as far as known)
  std::uint8_t _run = 0;                                              // _calls while live and started, else 0
  // Where it sits in the world's frame, after-frame, physics and first-frame lists, so that
  // ending it takes it out of all of them at once.
  std::uint32_t _listPos[4] = {0, 0, 0, 0};
  std::vector<RoutineHandle> _routines;
};

}  // namespace engine
