#pragma once
// The world: every object, the frame loop, the clocks, input and the routine scheduler.
//
// One frame, in order: posted main-loop work; input; systems' frame start (pointer routing);
// first-frame steps; fixed steps (OnPhysicsStep of every component, the systems' physics step
// with contact calls, routines waiting for the physics step); first-frame steps of components
// created during the fixed steps; OnFrame; routines waiting for the next frame, scaled or real
// seconds or a condition, delayed calls and delayed destruction; OnAfterFrame; the systems'
// render step; routines waiting for the end of the frame; destruction of what was destroyed.

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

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
  // Destroys at once, outside the frame loop (unloading, shutting down).
  void DestroyImmediate(GameObject& object);
  void KeepAcrossUnloads(GameObject& object);
  // Sets every listed object active and brings all their hierarchies live together: every
  // component of all of them is injected before any of them is created (loading a scene).
  void ActivateTogether(const std::vector<GameObject*>& objects);

  std::vector<GameObject*> RootObjects(std::int32_t scene) const;
  std::vector<GameObject*> RootObjects() const;  // every scene, no templates
  GameObject* Find(std::string_view name) const;  // first active object with that name
  std::size_t ObjectCount() const { return _objects.size(); }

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
  // co_await world.NextTurn(): resumes an asynchronous operation on a later frame.
  auto NextTurn() {
    struct Awaiter {
      World* w;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<> h) { w->Post([h] { h.resume(); }); }
      void await_resume() const noexcept {}
    };
    return Awaiter{this};
  }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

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
  void CallEach(const std::vector<Component*>& list, std::uint8_t call, void (Component::*step)());
  void FixedStep();
  void RunDelayed();
  void DestroyPending();
  void DestroyNow(std::vector<GameObject*> roots, std::vector<Component*> components);
  void DrainPosted();
  void StopRoutinesOf(Component& c);

  std::vector<std::unique_ptr<GameObject>> _objects;
  std::vector<Component*> _frameList, _afterList, _physicsList, _firstFrame;
  bool _listsDirty = false;
  std::vector<GameObject*> _toDestroy;
  std::vector<Component*> _componentsToDestroy;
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
  std::vector<std::function<void()>> _posted;
  Time _time;
  Input _input;
  RoutineScheduler _routines;
  std::int32_t _activeScene = 0;
  bool _shuttingDown = false;
};

}  // namespace engine
