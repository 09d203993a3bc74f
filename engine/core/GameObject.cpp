/*
 * Owns an object's components and reports to the world what may start or stop them running: a
 * changed active flag or a new component.
 */
#include "engine/core/GameObject.h"

#include <stdexcept>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : _world(&world), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() {
  // All are marked before the first is freed, so a lookup from a component's destructor cannot
  // return a sibling that is already gone.
  for (auto& c : _components) c->_destroyed = true;
  _components.clear();
}

bool GameObject::ActiveInHierarchy() const {
  for (const Transform* t = &_transform; t; t = t->Parent())
    if (!t->gameObject()._activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  _world->Refresh(*this);
}

void GameObject::SetLayer(std::int32_t layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer must be in 0..31, got " + std::to_string(layer));
  _layer = layer;
}

Component& GameObject::AddComponent(std::unique_ptr<Component> c) {
  if (!c) throw std::invalid_argument("AddComponent: null component");
  Component& ref = *c;
  // Set before the refresh, since the component reaches its world through this pointer.
  ref._gameObject = this;
  _components.push_back(std::move(c));
  if (!_template) _world->RefreshComponent(ref);
  return ref;
}

}  // namespace engine
