#include "engine/core/World.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

namespace engine {

World::World() = default;

World::~World() {
  _shuttingDown = true;
  std::vector<GameObject*> roots;
  for (auto& o : _objects)
    if (!o->transform().Parent()) roots.push_back(o.get());
  DestroyNow(roots, {});
  _objects.clear();
}

// --- Objects ------------------------------------------------------------------------

GameObject& World::NewObject(std::string name, Transform* parent, bool isTemplate) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *obj;
  ref._template = isTemplate || (parent && parent->gameObject().IsTemplate());
  ref._scene = parent ? parent->gameObject().SceneId() : (ref._template ? kPersistentScene : _activeScene);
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
    TypeRegistry::Instance().Find(std::type_index(typeid(s)))->CopyFields(dynamic_cast<void*>(to), dynamic_cast<const void*>(src), remap);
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
  if (delay > 0) {
    _delayed.push_back({Handle<Object>(static_cast<Object*>(&object)), _time.FrameTime() + delay, {}});
    return;
  }
  if (object._destroying) return;
  object._destroying = true;
  _toDestroy.push_back(&object);
}

void World::Destroy(Component& component) {
  if (component._destroyed) return;
  component._destroyed = true;  // lookups stop finding it at once
  _componentsToDestroy.push_back(&component);
}

void World::DestroyImmediate(GameObject& object) {
  std::vector<GameObject*> roots{&object};
  DestroyNow(roots, {});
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
    if (!o->_template && !o->_destroying && !o->transform().Parent() && o->_scene == scene) out.push_back(o.get());
  return out;
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto& o : _objects)
    if (!o->_template && !o->_destroying && !o->transform().Parent()) out.push_back(o.get());
  return out;
}

GameObject* World::Find(std::string_view name) const {
  for (auto& o : _objects)
    if (!o->_template && !o->_destroying && o->Name() == name && o->ActiveInHierarchy()) return o.get();
  return nullptr;
}

// --- Component states ---------------------------------------------------------------

void World::MakeLive(Component& c) {
  c._live = true;
  if (!c._listed) {
    c._listed = true;
    _frameList.push_back(&c);
    _afterList.push_back(&c);
    _physicsList.push_back(&c);
  }
  if (!c._started) _firstFrame.push_back(&c);
  c.OnEnable();
}

void World::MakeDead(Component& c) {
  c._live = false;
  c.OnDisable();
}

void World::StopRoutinesOf(Component& c) { c.StopAllRoutines(); }

void World::RefreshComponent(Component& c) {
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
  for (GameObject* g : objects) g->_activeSelf = true;
  RefreshAll(objects);
}

void World::RefreshAll(const std::vector<GameObject*>& roots) {
  // Everything in the hierarchies is injected before anything in them is created.
  std::vector<GameObject*> objects;
  for (GameObject* root : roots)
    if (!root->_template) root->ForEachInHierarchy([&](GameObject& g) { objects.push_back(&g); });
  for (GameObject* g : objects) {
    if (g->_destroying || !g->ActiveInHierarchy()) continue;
    for (std::size_t i = 0; i < g->_components.size(); ++i) {
      Component& c = *g->_components[i];
      if (!c._injected && !c._destroyed) {
        c._injected = true;
        if (_injector) _injector(c);
      }
    }
  }
  for (GameObject* g : objects) {
    if (!g->IsAlive()) continue;
    const bool active = !g->_destroying && g->ActiveInHierarchy();
    for (std::size_t i = 0; i < g->_components.size(); ++i) {
      Component& c = *g->_components[i];
      RefreshComponent(c);
      if (!active) StopRoutinesOf(c);
    }
  }
}

// --- The frame ----------------------------------------------------------------------

void World::RunFirstFrames() {
  // Components made live by a first-frame step get theirs in the same pass.
  for (std::size_t i = 0; i < _firstFrame.size(); ++i) {
    Component* c = _firstFrame[i];
    if (!c || c->_started) continue;
    if (!c->_live) {
      continue;  // comes back to the list when enabled again
    }
    c->_started = true;
    c->OnFirstFrame();
  }
  _firstFrame.clear();
}

void World::CallEach(const std::vector<Component*>& list, std::uint8_t call, void (Component::*step)()) {
  // Components added during the pass wait for the next one; those whose base version of the
  // step ran once leave the list at the end of the frame.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!(c->_calls & call)) {
      _listsDirty = true;
      continue;
    }
    if (c->_live && c->_started) (c->*step)();
  }
}

void World::FixedStep() {
  const std::vector<RoutineScheduler::Ref> waiting = _routines.TakePhysicsWaiters();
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
  _posted.push_back(std::move(fn));
}

void World::DrainPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(_postMutex);
    work.swap(_posted);
  }
  for (auto& fn : work) fn();
}

void World::Step(double realDelta) {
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
  _input.BeginFrame();
  for (auto& s : _systems) s->OnFrameStart(*this);
  _routines.BeginFrame();
  RunFirstFrames();

  // Fixed steps in scaled time; never more than a third of a second of them per frame.
  t._accumulator += scaled;
  const double step = t._fixedDelta;
  const int maxSteps = static_cast<int>(std::floor(Time::kMaxFrameDelta / step + 1e-9));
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

  if (_listsDirty) {
    std::erase_if(_frameList, [](Component* c) { return !(c->_calls & Component::kCallFrame); });
    std::erase_if(_afterList, [](Component* c) { return !(c->_calls & Component::kCallAfterFrame); });
    std::erase_if(_physicsList, [](Component* c) { return !(c->_calls & Component::kCallPhysics); });
    _listsDirty = false;
  }
}

void World::DestroyPending() {
  // Destroy calls made by OnDestroy handlers are handled in the same pass.
  while (!_toDestroy.empty() || !_componentsToDestroy.empty()) {
    auto roots = std::move(_toDestroy);
    auto comps = std::move(_componentsToDestroy);
    _toDestroy.clear();
    _componentsToDestroy.clear();
    DestroyNow(std::move(roots), std::move(comps));
  }
}

void World::DestroyNow(std::vector<GameObject*> roots, std::vector<Component*> components) {
  std::unordered_set<GameObject*> doomed;
  std::vector<GameObject*> order;
  for (GameObject* r : roots) {
    if (!r->IsAlive()) continue;
    r->ForEachInHierarchy([&](GameObject& g) {
      if (doomed.insert(&g).second) order.push_back(&g);
    });
  }
  std::unordered_set<Component*> doomedComponents;
  for (GameObject* g : order) {
    g->_destroying = true;
    for (auto& c : g->_components) doomedComponents.insert(c.get());
  }
  for (Component* c : components)
    if (!doomed.count(c->_gameObject)) doomedComponents.insert(c);

  // Last calls: disable, then destroy.
  auto finish = [&](Component& c) {
    if (c._live) MakeDead(c);
    c.StopAllRoutines();
    if (c._created) c.OnDestroy();
    c._destroyed = true;
    c.MarkDead();
  };
  for (GameObject* g : order)
    for (std::size_t i = 0; i < g->_components.size(); ++i) finish(*g->_components[i]);
  for (Component* c : components)
    if (!doomed.count(c->_gameObject) && c->IsAlive()) finish(*c);

  auto gone = [&](Component* c) { return doomedComponents.count(c) != 0; };
  std::erase_if(_frameList, gone);
  std::erase_if(_afterList, gone);
  std::erase_if(_physicsList, gone);
  std::erase_if(_firstFrame, gone);

  for (Component* c : components) {
    if (doomed.count(c->_gameObject)) continue;
    auto& list = c->_gameObject->_components;
    std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }

  if (order.empty()) return;
  for (GameObject* g : order) {
    g->MarkDead();
    if (!doomed.count(g->_transform._parent ? &g->_transform._parent->gameObject() : nullptr))
      g->_transform.DetachFromParent();
    g->_transform._parent = nullptr;
    g->_transform._children.clear();
  }
  std::erase_if(_objects, [&](const std::unique_ptr<GameObject>& o) { return doomed.count(o.get()) != 0; });
}

}  // namespace engine
