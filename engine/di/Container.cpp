/*
 * Keeps bindings keyed by service type, makes the objects behind them on demand and injects them.
 * Bindings are accepted from BeginInstall until FinishInstall, which then realizes the non-lazy
 * ones and injects the queued assets. A lookup goes through ResolveRaw to Realize, which
 * constructs the object if needed and hands it to Inject; the object's own Inject method may
 * resolve further services and so re-enter the same path. Resolving flags catch cycles in that
 * recursion, and _askers holds the names for error messages.
 */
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

// Looks the binding up again by type, since a pointer kept from Add would dangle once the list
// grew.
Container::BindingBuilder& Container::BindingBuilder::NonLazy() {
  if (Binding* b = _c->FindBinding(_type)) b->nonLazy = true;
  return *this;
}

void Container::BeginInstall() { _installing = true; }

// Closes binding first, so an injection run from here that binds without beginning its own install
// gets an InjectionError. The size is reread on each pass because Realize can append bindings.
void Container::FinishInstall() {
  _installing = false;
  // A binding still resolving is being made by an outer call (its injection installed the
  // scene now finishing): that call completes it.
  for (std::size_t i = 0; i < _bindings.size(); ++i)
    if (_bindings[i].nonLazy && !_bindings[i].resolving && !Gone(_bindings[i])) Realize(i);
  // Moved to a local because an injection below may run a nested install, which queues and injects
  // assets of its own.
  auto queued = std::move(_queued);
  _queued.clear();
  for (auto& asset : queued) {
    Injectable& a = *asset;
    Inject(a, "queued asset " + TypeName(typeid(a)));
  }
}

// Repeating the same object or the same Bind<S, Impl> keeps the first entry. The key is the
// service alone, so Bind<A, Impl> and Bind<B, Impl> make two separate Impl objects.
Container::BindingBuilder Container::Add(Binding b) {
  if (!_installing) throw InjectionError("cannot bind " + TypeName(*b.impl) + ": bindings are fixed once installing has finished");
  if (Binding* old = FindBinding(b.service)) {
    const bool oldGone = Gone(*old);
    const bool sameObject = old->instance && old->instance == b.instance;
    const bool sameSingle = old->create && b.create && old->impl == b.impl;
    if (sameObject || sameSingle) return BindingBuilder(*this, b.service);
    if (!oldGone)
      throw InjectionError("service " + TypeName(*b.serviceType) + " is bound twice (" + TypeName(*old->impl) + " and " +
                           TypeName(*b.impl) + ")");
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

// Null means nothing is bound; a destroyed object throws instead, even through TryResolve.
void* Container::ResolveRaw(std::type_index t) {
  const Binding* found = FindBinding(t);
  if (!found) return nullptr;
  if (Gone(*found))
    throw InjectionError(Asker() + "needs " + TypeName(*found->impl) + ", but the object bound to it has been destroyed");
  const auto index = static_cast<std::size_t>(found - _bindings.data());
  Realize(index);
  return _bindings[index].instance;
}

void Container::Realize(std::size_t index) {
  Binding& b = _bindings[index];
  // Reached even when both objects exist: if A's Inject resolves B and B's Inject resolves A, A is
  // still marked resolving.
  if (b.resolving) throw InjectionError("circular dependency: making " + TypeName(*b.impl) + " needs itself");
  // Clears the flag by index, as the binding may have moved, and also when construction or
  // injection throws.
  struct Flag {
    Container& c;
    std::size_t i;
    ~Flag() { c._bindings[i].resolving = false; }
  };
  b.resolving = true;
  Flag flag{*this, index};
  if (!b.instance && b.create) b.create(b);  // only constructs: runs nothing that binds
  Binding& made = _bindings[index];
  if (!made.injectable || made.injected) return;
  made.injected = true;
  Injectable* obj = made.injectable;
  const std::string who = TypeName(*made.impl);
  // From here on the list may grow (an injection can load a scene and run its installers).
  if (auto* comp = dynamic_cast<Component*>(obj))
    InjectComponent(*comp);
  else
    Inject(*obj, who, dynamic_cast<const Object*>(obj));
}

void Container::QueueForInjection(std::shared_ptr<Injectable> asset) {
  if (!asset) return;  // an empty slot in a configured list
  if (!_installing) throw InjectionError("assets are queued for injection only while installing");
  _queued.push_back(std::move(asset));
}

// The first call must come during installing, or Add throws; later calls just find the bus.
SignalBus& Container::InstallSignalBus() {
  if (SignalBus* bus = TryResolve<SignalBus>()) return *bus;
  BindInstance<SignalBus, SignalBus>(std::make_shared<SignalBus>());
  return *TryResolve<SignalBus>();
}

SignalBus& Container::BusForDeclaring(const std::type_info& t) {
  if (!_installing) throw InjectionError("cannot declare " + TypeName(t) + ": declarations are fixed once installing has finished");
  SignalBus* bus = TryResolve<SignalBus>();
  if (!bus) throw InjectionError("cannot declare " + TypeName(t) + ": no signal bus is installed in this container yet");
  return *bus;
}

bool Container::Gone(const Binding& b) { return b.life.gen != 0 && !IsAlive(b.life); }

std::string Container::Asker() const { return _askers.empty() ? std::string() : _askers.back() + " "; }

void Container::Inject(Injectable& obj, const std::string& who, const Object* lifeOf) {
  auto it = _injected.find(&obj);
  if (it != _injected.end()) {
    if (!it->second.tracked || IsAlive(it->second.life)) return;  // done already
    _injected.erase(it);                                          // a new object at a reused address
  }
  // Sweeping only after the map has doubled spreads the cost. The first sweep comes at 128
  // entries; if 100 survive, the next comes at 200.
  if (_injected.size() >= 2 * _pruneAt) {
    std::erase_if(_injected, [](const auto& kv) { return kv.second.tracked && !IsAlive(kv.second.life); });
    _pruneAt = std::max<std::size_t>(64, _injected.size());
  }
  Injected rec;
  if (lifeOf) {
    rec.life = lifeOf->Id();
    rec.tracked = true;
  }
  // Recorded before the call, so a nested request to inject the same object returns at once.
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
