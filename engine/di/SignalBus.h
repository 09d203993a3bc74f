#pragma once
// The typed signal bus. Signal types are declared before use; a handler is an object and a
// method (taking the signal or nothing), so an equal pair unsubscribes it. Delivery is
// synchronous, in subscription order, and may re-enter the bus. Handlers on destroyed
// objects are never called and leave the bus.
//
//   bus.DeclareSignalWithInterfaces<WinSignal>();
//   bus.Subscribe<WinSignal>(this, &LevelManager::WinningHandle);
//   bus.Broadcast<WinSignal>();              // a fresh signal, to WinSignal and its interfaces
//   bus.Broadcast(LevelLoadedSignal(3));     // a signal object, likewise
//   bus.Fire(signal);                        // its run-time type's handlers only
//
// A signal class lists the interfaces a handler may subscribe to with
// `using SignalInterfaces = engine::di::InterfaceList<I...>;` (inherited by subclasses).

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine::di {

template <class... I>
struct InterfaceList {};

// Subscribing to or firing a type nobody declared.
class UndeclaredSignalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A readable name of a C++ type (demangled).
std::string TypeName(const std::type_info& type);

namespace detail {

template <class T>
concept HasSignalInterfaces = requires { typename T::SignalInterfaces; };

// Dense ids per signal type, shared by every bus, so the hot path indexes a vector.
std::uint32_t NextSignalTypeId();
template <class T>
std::uint32_t SignalTypeId() {
  static const std::uint32_t id = NextSignalTypeId();
  return id;
}

using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;

template <class M>
MethodKey KeyOf(M method) {
  static_assert(sizeof(M) <= sizeof(MethodKey));
  MethodKey k{};
  std::memcpy(k.data(), &method, sizeof(M));
  return k;
}

}  // namespace detail

class SignalBus {
 public:
  using SubscriptionId = std::uint64_t;

  SignalBus() = default;
  SignalBus(const SignalBus&) = delete;
  SignalBus& operator=(const SignalBus&) = delete;

  // --- Declaration ----------------------------------------------------------------------
  template <class T>
  void DeclareSignal() {
    static_assert(std::is_class_v<T>);
    Declare(detail::SignalTypeId<T>(), typeid(T));
  }
  // Declares T and every interface it lists, so handlers may subscribe to those too.
  template <class T>
  void DeclareSignalWithInterfaces() {
    DeclareSignal<T>();
    if constexpr (detail::HasSignalInterfaces<T>) DeclareInterfaces<T>(typename T::SignalInterfaces{});
  }
  template <class T>
  bool IsDeclared() const {
    const auto id = detail::SignalTypeId<T>();
    return id < _types.size() && _types[id].declared;
  }

  // --- Subscription ---------------------------------------------------------------------
  // Method taking `const T&`, or taking nothing.
  template <class T, class C, class M>
  void Subscribe(C* obj, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    ENGINE_ASSERT(obj != nullptr, "SignalBus::Subscribe: a method on a null object");
    Entry e;
    e.obj = obj;
    e.key = detail::KeyOf(method);
    e.keyType = &typeid(M);
    if constexpr (std::is_base_of_v<Object, C>) e.life = obj->Id();
    e.call = &Thunk<T, C, M>;
    Add(TypeOrThrow<T>("subscribe to"), std::move(e));
  }
  template <class T, class C, class M>
  void Unsubscribe(C* obj, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    TypeEntry& t = TypeOrThrow<T>("unsubscribe from");
    const auto key = detail::KeyOf(method);
    for (auto& e : t.handlers)
      if (!e.removed && e.obj == obj && e.keyType == &typeid(M) && e.key == key) {
        Remove(t, e);
        return;  // one subscription per call
      }
  }
  // A free handler; `owner`, when given, silences it once that object is destroyed.
  template <class T>
  SubscriptionId Subscribe(std::function<void(const T&)> fn, const Object* owner = nullptr) {
    ENGINE_ASSERT(static_cast<bool>(fn), "SignalBus::Subscribe: an empty function");
    Entry e;
    auto holder = std::make_shared<std::function<void(const T&)>>(std::move(fn));
    e.obj = holder.get();
    e.keep = holder;
    if (owner) e.life = owner->Id();
    e.call = [](const Entry& en, const void* sig) {
      (*static_cast<std::function<void(const T&)>*>(const_cast<void*>(en.obj)))(*static_cast<const T*>(sig));
    };
    e.id = ++_nextId;
    const SubscriptionId id = e.id;
    Add(TypeOrThrow<T>("subscribe to"), std::move(e));
    return id;
  }
  template <class T>
  void Unsubscribe(SubscriptionId id) {
    TypeEntry& t = TypeOrThrow<T>("unsubscribe from");
    for (auto& e : t.handlers)
      if (!e.removed && e.id == id) {
        Remove(t, e);
        return;
      }
  }

  // --- Firing ---------------------------------------------------------------------------
  // To the handlers of the signal's own type, then to those of each of its declared interfaces.
  template <class T>
  void Broadcast(const T& signal) {
    if (typeid(signal) == typeid(T)) {
      Deliver(TypeOrThrow<T>("fire"), &signal, true);
    } else {
      Dynamic(typeid(signal), dynamic_cast<const void*>(&signal), true);
    }
  }
  // A fresh signal made with its parameterless constructor.
  template <class T>
  void Broadcast() {
    const T signal{};
    Deliver(TypeOrThrow<T>("fire"), &signal, true);
  }
  // To the handlers of the signal's run-time type only.
  template <class T>
  void Fire(const T& signal) {
    if constexpr (std::is_polymorphic_v<T>) {
      if (typeid(signal) != typeid(T)) return Dynamic(typeid(signal), dynamic_cast<const void*>(&signal), false);
    }
    Deliver(TypeOrThrow<T>("fire"), &signal, false);
  }

  // Live handlers of a type (subscribed, not removed, owner alive).
  template <class T>
  std::size_t HandlerCount() const {
    const auto id = detail::SignalTypeId<T>();
    return id < _types.size() ? Count(_types[id]) : 0;
  }

 private:
  struct Entry;
  using Call = void (*)(const Entry&, const void* signal);
  struct Entry {
    const void* obj = nullptr;
    detail::MethodKey key{};
    const std::type_info* keyType = nullptr;
    LifeId life;                 // the null id: not bound to an object
    std::shared_ptr<void> keep;  // free handlers own their function
    Call call = nullptr;
    SubscriptionId id = 0;
    bool removed = false;
  };
  // An interface of a declared signal type: where its handlers are and how to reach it.
  struct InterfaceLink {
    std::uint32_t id;
    const void* (*cast)(const void*);
  };
  struct TypeEntry {
    const std::type_info* type = nullptr;
    bool declared = false;
    int depth = 0;
    bool dirty = false;
    std::vector<Entry> handlers;
    std::vector<InterfaceLink> interfaces;
  };

  template <class T, class C, class M>
  static void Thunk(const Entry& e, const void* signal) {
    M method;
    std::memcpy(&method, e.key.data(), sizeof(M));
    C* obj = static_cast<C*>(const_cast<void*>(e.obj));
    if constexpr (std::is_invocable_v<M, C*, const T&>)
      (obj->*method)(*static_cast<const T*>(signal));
    else {
      static_assert(std::is_invocable_v<M, C*>, "a handler takes the signal (const T&) or nothing");
      (void)signal;
      (obj->*method)();
    }
  }

  template <class T, class... I>
  void DeclareInterfaces(InterfaceList<I...>) {
    (DeclareInterface<T, I>(), ...);
  }
  template <class T, class I>
  void DeclareInterface() {
    static_assert(std::is_base_of_v<I, T>, "a signal lists only interfaces it implements");
    DeclareSignal<I>();
    TypeEntry& t = _types[detail::SignalTypeId<T>()];
    const auto iid = detail::SignalTypeId<I>();
    for (auto& l : t.interfaces)
      if (l.id == iid) return;
    t.interfaces.push_back({iid, [](const void* p) -> const void* { return static_cast<const I*>(static_cast<const T*>(p)); }});
  }

  template <class T>
  TypeEntry& TypeOrThrow(const char* what) {
    const auto id = detail::SignalTypeId<T>();
    if (id >= _types.size() || !_types[id].declared) ThrowUndeclared(typeid(T), what);
    return _types[id];
  }
  [[noreturn]] static void ThrowUndeclared(const std::type_info& type, const char* what);

  void Declare(std::uint32_t id, const std::type_info& type);
  void Add(TypeEntry& t, Entry e);
  void Remove(TypeEntry& t, Entry& e);
  static std::size_t Count(const TypeEntry& t);
  void Dynamic(const std::type_info& type, const void* mostDerived, bool withInterfaces);

  void Deliver(TypeEntry& t, const void* signal, bool withInterfaces) {
    DeliverTo(t, signal);
    if (withInterfaces)
      for (std::size_t i = 0; i < t.interfaces.size(); ++i) {
        const InterfaceLink link = t.interfaces[i];
        DeliverTo(_types[link.id], link.cast(signal));
      }
  }

  void DeliverTo(TypeEntry& t, const void* signal) {
    const std::size_t n = t.handlers.size();  // handlers added now first run on the next fire
    if (n == 0) return;
    ++t.depth;
    struct Guard {
      SignalBus* bus;
      TypeEntry* t;
      ~Guard() {
        if (--t->depth == 0 && t->dirty) bus->Compact(*t);
      }
    } guard{this, &t};
    for (std::size_t i = 0; i < n; ++i) {
      const Entry& e = t.handlers[i];  // re-read each time: a handler may subscribe and grow the list
      if (e.removed) continue;
      if (Ended(e)) {
        t.dirty = true;
        continue;
      }
      e.call(e, signal);
    }
  }
  void Compact(TypeEntry& t);
  static bool Ended(const Entry& e) { return e.life.gen != 0 && !IsAlive(e.life); }

  // Indexed by the process-wide signal type id; a type not declared here stays undeclared.
  std::deque<TypeEntry> _types;  // references stay put when a type is declared mid-delivery
  std::unordered_map<std::type_index, std::uint32_t> _byType;  // for run-time dispatch
  const std::type_info* _lastDynamicType = nullptr;  // declared types only; declarations are never undone
  std::uint32_t _lastDynamicId = 0;
  SubscriptionId _nextId = 0;
};

}  // namespace engine::di
