#pragma once
// The world: every object, the frame loop, the clocks, input and the routine scheduler.
//
// One frame, in order: posted main-loop work; input; systems' frame start (pointer routing);
// first-frame steps; fixed steps (OnPhysicsStep of every component, the systems' physics step
// with contact calls, routines waiting for the physics step); first-frame steps of components
// created during the fixed steps; OnFrame; routines waiting for the next frame, scaled or real
// seconds or a condition, delayed calls and delayed destruction; OnAfterFrame; the systems'
// render step; routines waiting for the end of the frame; destruction of what was destroyed.
//
// Every list and queue here holds handles, so an entry whose object or component has gone is
// skipped. The per-frame lists are also emptied of a component the moment it ends (its entries
// are reset in place, O(1), and dropped at the end of the frame), which keeps the generation
// check off the per-call path. See Object.h for what may be destroyed from where.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Continuation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

namespace engine {

class World;

// A piece of the engine that takes part in the frame: physics, rendering, pointer routing.
class System {
 public:
  virtual ~System() = default;
  virtual void OnFrameStart(World&) {}
  virtual void OnPhysicsStep(World&, float dt) { (void)dt; }
  virtual void OnRender(World&) {}
  // `moved` was put under another parent (or out of one), its descendants with it.
  virtual void OnHierarchyChanged(World&, Transform& moved) { (void)moved; }
};

class World {
 public:
  static constexpr std::int32_t kPersistentScene = -1;

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- Objects ---------------------------------------------------------------------
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // An object that never runs and only serves as something to copy.
  GameObject& CreateTemplate(std::string name, Transform* parent = nullptr);

  // Copies at the original's world placement, without a parent.
  GameObject& Instantiate(const GameObject& original);
  // Copies at a world position and rotation, optionally under a parent.
  GameObject& Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                          Transform* parent = nullptr);
  // Copies as a child of `parent`, keeping the original's local placement
  // (or its world placement when keepWorld).
  GameObject& Instantiate(const GameObject& original, Transform& parent, bool keepWorld = false);

  // Destroyed at the end of this frame (or after `delay` seconds of scaled time).
  void Destroy(GameObject& object, float delay = 0);
  void Destroy(Component& component);
  // Destroys at once (unloading, rolling back a load, shutting down): last calls now, handles
  // null now, memory returned once the engine call running returns (see Object.h). Linear in
  // the size of the hierarchy, however many objects the world holds.
  void DestroyImmediate(GameObject& object);
  // Several at once (a scene's roots): each is taken even if another one's last calls destroy
  // it first. Linear in the objects destroyed.
  void DestroyImmediate(const std::vector<GameObject*>& objects);
  void KeepAcrossUnloads(GameObject& object);
  // Sets every listed object active and brings all their hierarchies live together: every
  // component of all of them is injected before any of them is created (loading a scene).
  void ActivateTogether(const std::vector<GameObject*>& objects);

  std::vector<GameObject*> RootObjects(std::int32_t scene) const;
  std::vector<GameObject*> RootObjects() const;  // every scene, no templates
  // The same into a list the caller keeps (emptied first), so a frame's walk allocates nothing.
  void RootObjects(std::vector<GameObject*>& out) const;
  GameObject* Find(std::string_view name) const;  // first active object with that name
  std::size_t ObjectCount() const { return _objects.size() - _holes; }

  std::int32_t ActiveSceneId() const { return _activeScene; }
  void SetActiveSceneId(std::int32_t id) { _activeScene = id; }

  // Called for every component before its creation step (the injection container).
  void SetInjector(std::function<void(Component&)> injector) { _injector = std::move(injector); }

  // --- The frame -------------------------------------------------------------------
  void Step(double realDelta);
  void StepFrames(int frames, double realDelta) {
    for (int i = 0; i < frames; ++i) Step(realDelta);
  }

  Time& time() { return _time; }
  const Time& time() const { return _time; }
  Input& input() { return _input; }
  RoutineScheduler& routines() { return _routines; }

  // --- Systems ---------------------------------------------------------------------
  template <class T, class... A>
  T& AddSystem(A&&... args) {
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *s;
    _systems.push_back(std::move(s));
    _systemsByType[std::type_index(typeid(T))] = &ref;
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    auto it = _systemsByType.find(std::type_index(typeid(T)));
    return it == _systemsByType.end() ? nullptr : static_cast<T*>(it->second);
  }

  // --- Main loop work ----------------------------------------------------------------
  // Runs fn on the main loop at the start of the next frame; safe from any thread.
  void Post(std::function<void()> fn);
  // co_await world.NextTurn(): resumes a task or routine at the start of the next frame, in
  // order with posted work. A wait still pending when the world is destroyed is cancelled.
  auto NextTurn() {
    struct Awaiter {
      World* w;
      bool await_ready() const noexcept { return false; }
      void await_suspend(Continuation c) { w->PostContinuation(std::move(c)); }
      void await_resume() const noexcept {}
    };
    return Awaiter{this};
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  // Counts the engine calls under way that run game code; memory of what DestroyImmediate
  // ended is returned when the outermost one returns.
  struct CallScope {
    World& w;
    explicit CallScope(World& world) : w(world) { ++w._callDepth; }
    ~CallScope() {
      if (--w._callDepth == 0 && w._destroyDepth == 0) w.FreeEnded();
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
  };

  GameObject& NewObject(std::string name, Transform* parent, bool isTemplate);
  GameObject& CopyHierarchy(const GameObject& original, Transform* parent, std::unordered_map<Object*, Object*>& map);
  GameObject& FinishCopy(GameObject& copy, const GameObject& original, std::unordered_map<Object*, Object*>& map);
  // Brings every component of the hierarchy to the state its flags ask for.
  void Refresh(GameObject& root);
  void RefreshAll(const std::vector<GameObject*>& roots);
  void RefreshComponent(Component& c);
  void MakeLive(Component& c);
  void MakeDead(Component& c);
  void RunFirstFrames();
  using ComponentList = std::vector<Handle<Component>>;
  void CallEach(const ComponentList& list, std::uint8_t call, void (Component::*step)());
  void FixedStep();
  void RunDelayed();
  void DestroyPending();
  // Ends the queued hierarchies and components (and whatever their last calls queue).
  void RunDestruction();
  void EndHierarchies(const std::vector<Handle<GameObject>>& roots);
  void EndComponents(const std::vector<Handle<Component>>& components);
  void EndComponent(Component& c);
  void FreeEnded();
  void CompactLists();
  void Enlist(ComponentList& list, Component& c, int which);
  void Delist(Component& c);
  void CompactObjects();
  void DrainPosted();
  void PostContinuation(Continuation c);
  void StopRoutinesOf(Component& c);

  // In creation order; ended objects leave a hole until the next compaction.
  std::vector<std::unique_ptr<GameObject>> _objects;
  std::size_t _holes = 0;
  ComponentList _frameList, _afterList, _physicsList, _firstFrame;
  bool _listsDirty = false;
  std::vector<Handle<GameObject>> _toDestroy;
  std::vector<Handle<Component>> _componentsToDestroy;
  // DestroyImmediate's work, and what it ended and has not freed yet.
  std::vector<Handle<GameObject>> _endNow;
  std::vector<Handle<Component>> _endComponentsNow;
  std::vector<std::unique_ptr<GameObject>> _endedObjects;
  std::vector<std::unique_ptr<Component>> _endedComponents;
  int _callDepth = 0;
  int _destroyDepth = 0;
  struct Delayed {
    Handle<Object> target;
    double at;
    std::function<void()> fn;  // empty: destroy the target object
  };
  std::vector<Delayed> _delayed;
  std::function<void(Component&)> _injector;
  std::vector<std::unique_ptr<System>> _systems;
  std::unordered_map<std::type_index, System*> _systemsByType;
  std::mutex _postMutex;
  struct Posted {
    std::function<void()> fn;
    Continuation resume;  // when fn is empty
  };
  std::vector<Posted> _posted;
  Time _time;
  Input _input;
  RoutineScheduler _routines;
  std::int32_t _activeScene = 0;
  bool _shuttingDown = false;
};

}  // namespace engine
