#include "engine/di/Container.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine::di {

Container::~Container() {
  // Owned objects go in reverse order of binding, so later bindings may use earlier ones.
  for (auto it = _bindings.rbegin(); it != _bindings.rend(); ++it) it->owner.reset();
}

Container::BindingBuilder& Container::BindingBuilder::NonLazy() {
  if (Binding* b = _c->FindBinding(_type)) b->nonLazy = true;
  return *this;
}

void Container::BeginInstall() { _installing = true; }

void Container::FinishInstall() {
  _installing = false;
  for (std::size_t i = 0; i < _bindings.size(); ++i) {
    Binding& b = _bindings[i];
    if (b.nonLazy && (!b.life || b.life->alive)) Realize(b);
  }
  auto queued = std::move(_queued);
  _queued.clear();
  for (auto& asset : queued) {
    Injectable& a = *asset;
    Inject(a, "queued asset " + TypeName(typeid(a)));
  }
}

Container::BindingBuilder Container::Add(Binding b) {
  if (!_installing)
    throw InjectionError("cannot bind " + TypeName(*b.impl) + ": bindings are fixed once installing has finished");
  if (Binding* old = FindBinding(b.service)) {
    const bool oldGone = old->life && !old->life->alive;
    const bool sameObject = old->instance && old->instance == b.instance;
    const bool sameSingle = old->create && b.create && old->impl == b.impl;
    if (sameObject || sameSingle) return BindingBuilder(*this, b.service);
    if (!oldGone)
      throw InjectionError("service " + TypeName(*b.serviceType) + " is bound twice (" + TypeName(*old->impl) + " and " + TypeName(*b.impl) + ")");
    *old = std::move(b);  // the old object is gone (its scene was unloaded): bind the new one
    return BindingBuilder(*this, old->service);
  }
  const std::type_index t = b.service;
  _bindings.push_back(std::move(b));
  return BindingBuilder(*this, t);
}

const Container::Binding* Container::FindBinding(std::type_index t) const {
  for (auto& b : _bindings)
    if (b.service == t) return &b;
  return nullptr;
}

Container::Binding* Container::FindBinding(std::type_index t) {
  for (auto& b : _bindings)
    if (b.service == t) return &b;
  return nullptr;
}

void* Container::ResolveRaw(std::type_index t) {
  Binding* b = FindBinding(t);
  if (!b) return nullptr;
  if (b->life && !b->life->alive)
    throw InjectionError(Asker() + "needs " + TypeName(*b->impl) + ", but the object bound to it has been destroyed");
  Realize(*b);
  return b->instance;
}

void Container::Realize(Binding& b) {
  if (b.resolving) throw InjectionError("circular dependency: making " + TypeName(*b.impl) + " needs itself");
  struct Flag {
    bool& f;
    ~Flag() { f = false; }
  };
  b.resolving = true;
  Flag flag{b.resolving};
  if (!b.instance && b.create) b.create(b);
  if (b.injectable && !b.injected) {
    b.injected = true;
    if (auto* comp = dynamic_cast<Component*>(b.injectable))
      InjectComponent(*comp);
    else
      Inject(*b.injectable, TypeName(*b.impl), dynamic_cast<const Object*>(b.injectable));
  }
}

void Container::QueueForInjection(std::shared_ptr<Injectable> asset) {
  if (!asset) return;  // an empty slot in a configured list
  if (!_installing) throw InjectionError("assets are queued for injection only while installing");
  _queued.push_back(std::move(asset));
}

SignalBus& Container::InstallSignalBus() {
  if (SignalBus* bus = TryResolve<SignalBus>()) return *bus;
  BindInstance<SignalBus, SignalBus>(std::make_shared<SignalBus>());
  return *TryResolve<SignalBus>();
}

SignalBus& Container::BusForDeclaring(const std::type_info& t) {
  if (!_installing)
    throw InjectionError("cannot declare " + TypeName(t) + ": declarations are fixed once installing has finished");
  SignalBus* bus = TryResolve<SignalBus>();
  if (!bus) throw InjectionError("cannot declare " + TypeName(t) + ": no signal bus is installed in this container yet");
  return *bus;
}

std::string Container::Asker() const { return _askers.empty() ? std::string() : _askers.back() + " "; }

void Container::Inject(Injectable& obj, const std::string& who, const Object* lifeOf) {
  auto it = _injected.find(&obj);
  if (it != _injected.end()) {
    if (!it->second.tracked || !it->second.life.expired()) return;  // done already
    _injected.erase(it);  // a new object at a reused address
  }
  if (_injected.size() >= 2 * _pruneAt) {
    std::erase_if(_injected, [](const auto& kv) { return kv.second.tracked && kv.second.life.expired(); });
    _pruneAt = std::max<std::size_t>(64, _injected.size());
  }
  Injected rec;
  if (lifeOf) {
    rec.life = lifeOf->LifeToken();
    rec.tracked = true;
  }
  _injected.emplace(&obj, rec);
  _askers.push_back(who);
  struct Pop {
    std::vector<std::string>& v;
    ~Pop() { v.pop_back(); }
  } pop{_askers};
  obj.Inject(*this);
}

void Container::InjectComponent(Component& c) {
  auto* inj = dynamic_cast<Injectable*>(&c);
  if (!inj) return;
  const std::string* reg = TypeRegistry::Instance().NameOf(std::type_index(typeid(c)));
  const std::string who = (reg ? *reg : TypeName(typeid(c))) + " on '" + c.gameObject().Name() + "'";
  Inject(*inj, who, &c);
}

}  // namespace engine::di
