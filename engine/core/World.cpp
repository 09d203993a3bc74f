#include "engine/core/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

World::World() = default;

World::~World() {
  _shuttingDown = true;
  // Last calls may make new roots; those go too.
  for (int round = 0; round < 8; ++round) {
    for (auto& o : _objects)
      if (o && !o->transform().Parent()) _endNow.emplace_back(o.get());
    if (_endNow.empty()) break;
    RunDestruction();
  }
  // Waits for the next turn can never complete now: dropping them cancels them (the waiting
  // frames are destroyed; their awaiters are cancelled in turn).
  for (int round = 0; round < 8; ++round) {
    std::vector<Posted> posted;
    {
      std::lock_guard lock(_postMutex);
      posted.swap(_posted);
    }
    if (posted.empty()) break;
  }
  FreeEnded();
  _objects.clear();
}

// --- Objects ------------------------------------------------------------------------

GameObject& World::NewObject(std::string name, Transform* parent, bool isTemplate) {
  ENGINE_ASSERT(!parent || &parent->gameObject().world() == this, "World: a parent of another world");
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *obj;
  if (parent && !parent->gameObject().IsAlive())
    throw std::invalid_argument("cannot create '" + ref.Name() + "' under '" + parent->gameObject().Name() +
                                "': that object has been destroyed");
  ref._template = isTemplate || (parent && parent->gameObject().IsTemplate());
  ref._scene = parent ? parent->gameObject().SceneId() : (ref._template ? kPersistentScene : _activeScene);
  // Made under an object whose destruction is running: it never starts and goes with it.
  if (parent && parent->gameObject()._ending) ref._destroying = true;
  ref._slot = _objects.size();
  _objects.push_back(std::move(obj));
  if (parent) {
    ref._transform._parent = parent;
    parent->_children.push_back(&ref._transform);
  }
  return ref;
}

GameObject& World::CreateObject(std::string name, Transform* parent) { return NewObject(std::move(name), parent, false); }

GameObject& World::CreateTemplate(std::string name, Transform* parent) { return NewObject(std::move(name), parent, true); }

namespace {
class MapRemap : public Remap {
 public:
  explicit MapRemap(const std::unordered_map<Object*, Object*>& m) : _m(m) {}
  Object* Map(Object* o) const override {
    auto it = _m.find(o);
    return it == _m.end() ? o : it->second;
  }

 private:
  const std::unordered_map<Object*, Object*>& _m;
};
}  // namespace

GameObject& World::CopyHierarchy(const GameObject& original, Transform* parent, std::unordered_map<Object*, Object*>& map) {
  GameObject& copy = NewObject(original.Name(), parent, false);
  copy._activeSelf = original._activeSelf;
  copy._layer = original._layer;
  copy._transform._localPosition = original._transform._localPosition;
  copy._transform._localRotation = original._transform._localRotation;
  copy._transform._localScale = original._transform._localScale;
  map[const_cast<GameObject*>(&original)] = &copy;
  for (auto& c : original._components) {
    if (c->_destroyed) continue;
    const Component& src = *c;
    const TypeInfo* info = TypeRegistry::Instance().Find(std::type_index(typeid(src)));
    if (!info || !info->createComponent)
      throw std::logic_error(std::string("cannot copy '") + original.Name() + "': component type " + typeid(src).name() +
                             " is not registered");
    std::unique_ptr<Component> nc = info->createComponent();
    nc->_gameObject = &copy;
    nc->_enabled = c->_enabled;
    map[c.get()] = nc.get();
    copy._components.push_back(std::move(nc));
  }
  for (Transform* child : original._transform.Children()) CopyHierarchy(child->gameObject(), &copy._transform, map);
  return copy;
}

GameObject& World::FinishCopy(GameObject& copy, const GameObject& original, std::unordered_map<Object*, Object*>& map) {
  MapRemap remap(map);
  // Fields after the whole hierarchy exists, so references inside it find their copies.
  for (auto& [from, to] : map) {
    auto* src = dynamic_cast<Component*>(from);
    if (!src) continue;
    const Component& s = *src;
    // Field accessors take the most-derived object, wherever Component sits among its bases.
    TypeRegistry::Instance()
        .Find(std::type_index(typeid(s)))
        ->CopyFields(dynamic_cast<void*>(to), dynamic_cast<const void*>(src), remap);
  }
  (void)original;
  Refresh(copy);
  return copy;
}

GameObject& World::Instantiate(const GameObject& original) {
  std::unordered_map<Object*, Object*> map;
  GameObject& copy = CopyHierarchy(original, nullptr, map);
  copy._transform._localPosition = original._transform.Position();
  copy._transform._localRotation = original._transform.Rotation();
  copy._transform._localScale = original._transform.LossyScale();
  return FinishCopy(copy, original, map);
}

GameObject& World::Instantiate(const GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                               Transform* parent) {
  std::unordered_map<Object*, Object*> map;
  GameObject& copy = CopyHierarchy(original, parent, map);
  copy._transform.SetPosition(position);
  copy._transform.SetRotation(rotation);
  return FinishCopy(copy, original, map);
}

GameObject& World::Instantiate(const GameObject& original, Transform& parent, bool keepWorld) {
  std::unordered_map<Object*, Object*> map;
  GameObject& copy = CopyHierarchy(original, &parent, map);
  if (keepWorld) {
    copy._transform.SetPosition(original._transform.Position());
    copy._transform.SetRotation(original._transform.Rotation());
  }
  return FinishCopy(copy, original, map);
}

void World::Destroy(GameObject& object, float delay) {
  ENGINE_ASSERT(&object.world() == this, "World::Destroy: the object belongs to another world");
  if (delay > 0) {
    _delayed.push_back({Handle<Object>(static_cast<Object*>(&object)), _time.FrameTime() + delay, {}});
    return;
  }
  if (object._destroying) return;
  object._destroying = true;
  _toDestroy.emplace_back(&object);
}

void World::Destroy(Component& component) {
  ENGINE_ASSERT(&component.world() == this, "World::Destroy: the component belongs to another world");
  if (component._destroyed) return;
  component._destroyed = true;  // lookups stop finding it at once
  // On an object whose destruction is running, that destruction takes it.
  if (component._gameObject->_ending) return;
  _componentsToDestroy.emplace_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
  ENGINE_ASSERT(&object.world() == this, "World::DestroyImmediate: the object belongs to another world");
  if (object._ending || !object.IsAlive()) return;  // its destruction is under way already
  object._destroying = true;                        // lookups stop finding it at once, even while queued below
  _endNow.emplace_back(&object);
  RunDestruction();
}

void World::DestroyImmediate(const std::vector<GameObject*>& objects) {
  // Handles before any last call runs: those calls may end the later ones.
  for (GameObject* g : objects)
    if (g && !g->_ending && g->IsAlive()) {
      g->_destroying = true;
      _endNow.emplace_back(g);
    }
  RunDestruction();
}

void World::KeepAcrossUnloads(GameObject& object) {
  GameObject& root = object.transform().Root().gameObject();
  root.ForEachInHierarchy([](GameObject& g) {
    g._keepAcrossUnloads = true;
    g._scene = kPersistentScene;
  });
}

std::vector<GameObject*> World::RootObjects(std::int32_t scene) const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (o && !o->_template && !o->_destroying && !o->transform().Parent() && o->_scene == scene) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> out;
  RootObjects(out);
  return out;
}

bool World::HasRootObjects(std::int32_t scene) const {
  for (auto& o : _objects)
    if (o && !o->_template && !o->_destroying && !o->transform().Parent() && o->_scene == scene) return true;
  return false;
}

void World::RootObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (auto& o : _objects)
    if (o && !o->_template && !o->_destroying && !o->transform().Parent()) out.push_back(o.get());
}

GameObject* World::Find(std::string_view name) const {
  for (auto& o : _objects)
    if (o && !o->_template && !o->_destroying && o->Name() == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

// --- Component states ---------------------------------------------------------------

void World::MakeLive(Component& c) {
  c._live = true;
  c.UpdateRun();
  if (!c._listed) {
    c._listed = true;
    Enlist(_frameList, c, 0);
    Enlist(_afterList, c, 1);
    Enlist(_physicsList, c, 2);
  }
  const std::uint32_t at = c._listPos[3];
  const bool waiting = at < _firstFrame.size() && _firstFrame[at].Raw() == &c;
  if (!c._started && !waiting) Enlist(_firstFrame, c, 3);
  c.OnEnable();
}

void World::Enlist(ComponentList& list, Component& c, int which) {
  c._listPos[which] = static_cast<std::uint32_t>(list.size());
  list.emplace_back(&c);
}

void World::Delist(Component& c) {
  ComponentList* lists[4] = {&_frameList, &_afterList, &_physicsList, &_firstFrame};
  for (int k = 0; k < 4; ++k) {
    ComponentList& list = *lists[k];
    const std::uint32_t at = c._listPos[k];
    if (at < list.size() && list[at].Raw() == &c) {
      list[at].Reset();
      _listsDirty = true;
    }
  }
}

void World::MakeDead(Component& c) {
  c._live = false;
  c.UpdateRun();
  c.OnDisable();
}

void World::StopRoutinesOf(Component& c) { c.StopAllRoutines(); }

void World::RefreshComponent(Component& c) {
  CallScope scope(*this);
  GameObject& g = *c._gameObject;
  const bool active = !g._template && !g._destroying && g.ActiveInHierarchy();
  if (active && !c._injected) {
    c._injected = true;
    if (_injector) _injector(c);
  }
  if (active && !c._created && !c._destroyed) {
    c._created = true;
    c.OnCreate();
  }
  const bool should = active && c._enabled && c._created && !c._destroyed;
  if (should && !c._live)
    MakeLive(c);
  else if (!should && c._live)
    MakeDead(c);
}

void World::Refresh(GameObject& root) { RefreshAll({&root}); }

void World::ActivateTogether(const std::vector<GameObject*>& objects) {
  for (GameObject* g : objects) {
    ENGINE_ASSERT(g != nullptr && &g->world() == this, "World::ActivateTogether: a null object or one of another world");
    g->_activeSelf = true;
  }
  RefreshAll(objects);
}

void World::RefreshAll(const std::vector<GameObject*>& roots) {
  CallScope scope(*this);
  // Everything in the hierarchies is injected before anything in them is created. Injection
  // and creation run game code, which may destroy any of these: hence handles.
  std::vector<Handle<GameObject>> objects;
  for (GameObject* root : roots)
    if (!root->_template) root->ForEachInHierarchy([&](GameObject& g) { objects.emplace_back(&g); });
  for (auto& h : objects) {
    GameObject* g = h.Get();
    if (!g || g->_destroying || !g->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < g->_components.size() && h; ++i) {
      Component& c = *g->_components[i];
      if (!c._injected && !c._destroyed) {
        c._injected = true;
        if (_injector) _injector(c);
      }
    }
  }
  for (auto& h : objects) {
    GameObject* g = h.Get();
    if (!g) continue;
    const bool active = !g->_destroying && g->ActiveInHierarchy();
    for (std::size_t i = 0; i < g->_components.size() && h; ++i) {
      Component& c = *g->_components[i];
      if (!c.IsAlive()) continue;
      RefreshComponent(c);
      if (!active && c.IsAlive()) StopRoutinesOf(c);
    }
  }
}

// --- The frame ----------------------------------------------------------------------

void World::RunFirstFrames() {
  // Components made live by a first-frame step get theirs in the same pass.
  for (std::size_t i = 0; i < _firstFrame.size(); ++i) {
    Component* c = _firstFrame[i].Get();
    if (!c || c->_started) continue;
    if (!c->_live) {
      continue;  // comes back to the list when enabled again
    }
    c->_started = true;
    c->UpdateRun();
    c->OnFirstFrame();
  }
  _firstFrame.clear();
}

void World::CallEach(const ComponentList& list, std::uint8_t call, void (Component::*step)()) {
  // Components added during the pass wait for the next one; those whose base version of the
  // step ran once, and those that have ended, leave the list at the end of the frame.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Ending a component resets its entries (Delist), so a set entry is a live component;
    // the generation check is left to the compaction, off the per-call path.
    Component* c = list[i].Raw();
    if (c && (c->_run & call)) {
      (c->*step)();
    } else if (!c || !(c->_calls & call)) {
      _listsDirty = true;
    }
  }
}

void World::FixedStep() {
  const std::vector<RoutineScheduler::Ref>& waiting = _routines.TakePhysicsWaiters();
  CallEach(_physicsList, Component::kCallPhysics, &Component::OnPhysicsStep);
  for (auto& s : _systems) s->OnPhysicsStep(*this, _time._fixedDelta);
  _routines.ResumeAll(waiting);
}

void World::RunDelayed() {
  if (_delayed.empty()) return;
  const double now = _time._time;
  std::vector<Delayed> due;
  std::erase_if(_delayed, [&](Delayed& d) {
    if (!d.target) return true;
    if (now + 1e-9 >= d.at) {
      due.push_back(std::move(d));
      return true;
    }
    return false;
  });
  for (auto& d : due) {
    Object* target = d.target.Get();
    if (!target) continue;
    if (d.fn) {
      d.fn();
    } else if (auto* g = dynamic_cast<GameObject*>(target)) {
      Destroy(*g);
    }
  }
}

void World::Post(std::function<void()> fn) {
  std::lock_guard lock(_postMutex);
  _posted.push_back({std::move(fn), {}});
}

void World::PostContinuation(Continuation c) {
  std::lock_guard lock(_postMutex);
  _posted.push_back({{}, std::move(c)});
}

void World::DrainPosted() {
  std::vector<Posted> work;
  {
    std::lock_guard lock(_postMutex);
    work.swap(_posted);
  }
  for (auto& p : work) {
    if (p.fn)
      p.fn();
    else
      p.resume.Resume();
  }
}

void World::Step(double realDelta) {
  ENGINE_ASSERT(_callDepth == 0, "World::Step called from inside one of the world's own calls");
  CallScope scope(*this);
  if (realDelta < 0) realDelta = 0;
  Time& t = _time;
  // Clocks add up in double so that 0.02 s frames reach round numbers on time.
  const double unscaled = std::min(realDelta, Time::kMaxFrameDelta);
  const double scaled = unscaled * static_cast<double>(t._timeScale);
  t._unscaledDelta = static_cast<float>(unscaled);
  t._delta = static_cast<float>(scaled);
  t._realTime += realDelta;
  t._unscaledTime += unscaled;
  t._time += scaled;
  ++t._frame;
  _routines.SetClocks(t._time, t._realTime, t._frame);

  DrainPosted();
  Log::DeliverQueued();
  _input.BeginFrame();
  for (auto& s : _systems) s->OnFrameStart(*this);
  _routines.BeginFrame();
  RunFirstFrames();

  // Fixed steps in scaled time; never more than a third of a second of them per frame.
  t._accumulator += scaled;
  const double step = t._fixedDelta;
  // At least one: a step longer than the cap still runs once it is due.
  const int maxSteps = std::max(1, static_cast<int>(std::floor(Time::kMaxFrameDelta / step + 1e-9)));
  int steps = 0;
  while (t._accumulator + 1e-9 >= step && steps < maxSteps) {
    t._accumulator -= step;
    t._fixedTime += step;
    t._inFixedStep = true;
    FixedStep();
    t._inFixedStep = false;
    ++steps;
  }
  if (t._accumulator + 1e-9 >= step) t._accumulator = std::fmod(t._accumulator, step);
  RunFirstFrames();

  CallEach(_frameList, Component::kCallFrame, &Component::OnFrame);

  _routines.ResumeFramePhase();
  RunDelayed();

  CallEach(_afterList, Component::kCallAfterFrame, &Component::OnAfterFrame);

  for (auto& s : _systems) s->OnRender(*this);
  _routines.ResumeEndOfFrame();
  DestroyPending();
  if (_listsDirty) CompactLists();
}

void World::CompactLists() {
  auto keep = [](ComponentList& list, std::uint8_t call, int which) {
    std::erase_if(list, [call](const Handle<Component>& h) {
      const Component* c = h.Get();
      return !c || !(c->_calls & call);
    });
    for (std::size_t i = 0; i < list.size(); ++i) list[i].Raw()->_listPos[which] = static_cast<std::uint32_t>(i);
  };
  keep(_frameList, Component::kCallFrame, 0);
  keep(_afterList, Component::kCallAfterFrame, 1);
  keep(_physicsList, Component::kCallPhysics, 2);
  keep(_firstFrame, 0xff, 3);
  _listsDirty = false;
}

void World::CompactObjects() {
  std::erase_if(_objects, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (std::size_t i = 0; i < _objects.size(); ++i) _objects[i]->_slot = i;
  _holes = 0;
}

void World::DestroyPending() {
  // Destroy calls made by last calls are handled in the same pass.
  while (!_toDestroy.empty() || !_componentsToDestroy.empty()) {
    _endNow.insert(_endNow.end(), _toDestroy.begin(), _toDestroy.end());
    _toDestroy.clear();
    _endComponentsNow.insert(_endComponentsNow.end(), _componentsToDestroy.begin(), _componentsToDestroy.end());
    _componentsToDestroy.clear();
    RunDestruction();
  }
}

void World::RunDestruction() {
  // A destruction asked for by a last call waits for the one running: its loop takes it next.
  if (_destroyDepth > 0) return;
  ++_destroyDepth;
  struct Depth {
    World& w;
    ~Depth() {
      if (--w._destroyDepth == 0 && w._callDepth == 0) w.FreeEnded();
    }
  } depth{*this};
  while (!_endNow.empty() || !_endComponentsNow.empty()) {
    if (!_endNow.empty()) EndHierarchies(std::exchange(_endNow, {}));
    if (!_endComponentsNow.empty()) EndComponents(std::exchange(_endComponentsNow, {}));
  }
}

void World::EndComponent(Component& c) {
  // Last calls: disable, then destroy; each at most once.
  if (c._ended) return;
  c._ended = true;
  c._destroyed = true;
  if (c._live) MakeDead(c);
  c.StopAllRoutines();
  if (c._created) c.OnDestroy();
  Delist(c);
  c.MarkDead();
}

void World::EndHierarchies(const std::vector<Handle<GameObject>>& roots) {
  std::vector<GameObject*> order;  // held only while no game code runs, or as `_ending` objects
  auto take = [&](GameObject& root) {
    root.ForEachInHierarchy([&](GameObject& g) {
      if (g._ending) return;
      g._ending = g._destroying = true;
      order.push_back(&g);
    });
  };
  for (auto& h : roots)
    if (GameObject* g = h.Get(); g && !g->_ending) take(*g);
  if (order.empty()) return;

  // Objects in `order` are `_ending`: nothing frees them before this function does, so the raw
  // pointers stay good while last calls run. What those calls put under them goes with them.
  for (std::size_t done = 0; done < order.size();) {
    const std::size_t end = order.size();
    for (; done < end; ++done) {
      GameObject* g = order[done];
      for (std::size_t i = 0; i < g->_components.size(); ++i) EndComponent(*g->_components[i]);
    }
    for (std::size_t i = 0; i < end; ++i)
      for (std::size_t k = 0; k < order[i]->_transform._children.size(); ++k) {
        GameObject& child = order[i]->_transform._children[k]->gameObject();
        if (!child._ending) take(child);
      }
  }

  // Out of the hierarchy of what lives on, out of the world, handles null.
  for (GameObject* g : order) {
    Transform* parent = g->_transform._parent;
    if (parent && !parent->gameObject()._ending) g->_transform.DetachFromParent();
  }
  for (GameObject* g : order) {
    g->MarkDead();
    _endedObjects.push_back(std::move(_objects[g->_slot]));
    ++_holes;
  }
  if (_holes > 64 && _holes * 2 > _objects.size()) CompactObjects();
}

void World::EndComponents(const std::vector<Handle<Component>>& components) {
  for (auto& h : components) {
    Component* c = h.Get();
    if (!c || c->_gameObject->_ending) continue;  // gone, or taken by its object's destruction
    EndComponent(*c);
    auto& list = c->_gameObject->_components;
    for (auto& p : list)
      if (p.get() == c) {
        _endedComponents.push_back(std::move(p));
        break;
      }
    std::erase_if(list, [](const std::unique_ptr<Component>& p) { return !p; });
  }
}

void World::FreeEnded() {
  // Nothing refers to these any more but through ids that read as dead.
  while (!_endedObjects.empty() || !_endedComponents.empty()) {
    auto objects = std::exchange(_endedObjects, {});
    auto components = std::exchange(_endedComponents, {});
    for (auto& o : objects) {
      o->_transform._parent = nullptr;
      o->_transform._children.clear();
    }
    components.clear();
    objects.clear();
  }
}

}  // namespace engine
