#pragma once
// A scene object: a name, an active flag, a physics layer, a transform and components.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *_world; }
  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active);

  std::int32_t Layer() const { return _layer; }
  void SetLayer(std::int32_t layer);

  // Which loaded scene the object belongs to (0: none in particular).
  std::int32_t SceneId() const { return _scene; }
  void SetSceneId(std::int32_t scene) { _scene = scene; }
  // Template objects (the insides of loaded templates) never run; they are only copied.
  bool IsTemplate() const { return _template; }
  bool IsBeingDestroyed() const { return _destroying; }

  template <class T, class... A>
  T& AddComponent(A&&... args) {
    return static_cast<T&>(AddComponent(std::unique_ptr<Component>(new T(std::forward<A>(args)...))));
  }
  Component& AddComponent(std::unique_ptr<Component> c);

  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Calls f(T&) for each component GetComponents<T> would list, without making the list.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (auto& c : _components)
      if (!c->_destroyed)
        if (auto* t = dynamic_cast<T*>(c.get())) f(*t);
  }
  // On this object or its ancestors, nearest first.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Transform* t = &_transform; t; t = t->Parent()) {
      const GameObject& g = t->gameObject();
      if (!includeInactive && !g.ActiveInHierarchy()) continue;
      if (T* c = g.GetComponent<T>()) return c;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const Transform* t = &_transform; t; t = t->Parent()) {
      const GameObject& g = t->gameObject();
      if (!includeInactive && !g.ActiveInHierarchy()) continue;
      for (T* c : g.GetComponents<T>()) out.push_back(c);
    }
    return out;
  }
  // On this object or its descendants, in hierarchy order (depth first).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (Transform* child : _transform.Children())
      if (T* c = child->gameObject().GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }

  // Visits this object and all descendants, parents before children.
  template <class F>
  void ForEachInHierarchy(F&& f) {
    f(*this);
    for (std::size_t i = 0; i < _transform.Children().size(); ++i) _transform.Children()[i]->gameObject().ForEachInHierarchy(f);
  }

 private:
  friend class World;
  friend class Transform;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (T* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : _transform.Children()) child->gameObject().CollectInChildren(out, includeInactive);
  }

  World* _world;
  std::string _name;
  Transform _transform;
  std::vector<std::unique_ptr<Component>> _components;
  std::int32_t _layer = 0;
  std::int32_t _scene = 0;
  bool _activeSelf = true;
  bool _template = false;
  bool _destroying = false;  // Destroy or DestroyImmediate asked for: lookups skip it
  bool _ending = false;      // its destruction is running or done
  bool _keepAcrossUnloads = false;
  std::size_t _slot = 0;  // where the world keeps it
};

template <class T>
T* Component::GetComponent() const {
  return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return _gameObject->GetComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _gameObject->GetComponentInChildren<T>(includeInactive);
}

}  // namespace engine
