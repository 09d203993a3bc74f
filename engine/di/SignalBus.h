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

#include <cstdint>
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
#include "engine/core/HandlerList.h"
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
concept HasSignalInterfaces = requires {
  typename T::SignalInterfaces;
};

// Dense ids per signal type, shared by every bus, so the hot path indexes a vector.
std::uint32_t NextSignalTypeId();
template <class T>
std::uint32_t SignalTypeId() {
  static const std::uint32_t id = NextSignalTypeId();
  return id;
}

}  // namespace detail

class SignalBus {
 public:
  using SubscriptionId = engine::SubscriptionId;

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
    TypeOrThrow<T>("subscribe to").handlers.Add(List::MethodEntry(obj, method, &Thunk<T, C, M>));
  }
  template <class T, class C, class M>
  void Unsubscribe(C* obj, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    TypeOrThrow<T>("unsubscribe from").handlers.RemoveMethod(obj, method);
  }
  // A free handler; `owner`, when given, silences it once that object is destroyed.
  template <class T>
  SubscriptionId Subscribe(std::function<void(const T&)> fn, const Object* owner = nullptr) {
    ENGINE_ASSERT(static_cast<bool>(fn), "SignalBus::Subscribe: an empty function");
    TypeEntry& t = TypeOrThrow<T>("subscribe to");
    const SubscriptionId id = ++_nextId;  // bus-wide, so an id never removes another type's handler
    t.handlers.Add(
        List::FunctionEntry(std::make_shared<std::function<void(const T&)>>(std::move(fn)), &FunctionThunk<T>, id, owner));
    return id;
  }
  template <class T>
  void Unsubscribe(SubscriptionId id) {
    TypeOrThrow<T>("unsubscribe from").handlers.RemoveId(id);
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
    return id < _types.size() ? _types[id].handlers.Count() : 0;
  }

 private:
  using List = HandlerList<const void*>;  // the signal, as its declared type
  using Entry = List::Entry;
  // An interface of a declared signal type: where its handlers are and how to reach it.
  struct InterfaceLink {
    std::uint32_t id;
    const void* (*cast)(const void*);
  };
  struct TypeEntry {
    const std::type_info* type = nullptr;
    bool declared = false;
    List handlers;
    std::vector<InterfaceLink> interfaces;
  };

  template <class T, class C, class M>
  static void Thunk(const Entry& e, const void* signal) {
    const M method = engine::detail::MethodOf<M>(e.key);
    C* obj = static_cast<C*>(const_cast<void*>(e.obj));
    if constexpr (std::is_invocable_v<M, C*, const T&>)
      (obj->*method)(*static_cast<const T*>(signal));
    else {
      static_assert(std::is_invocable_v<M, C*>, "a handler takes the signal (const T&) or nothing");
      (void)signal;
      (obj->*method)();
    }
  }

  template <class T>
  static void FunctionThunk(const Entry& e, const void* signal) {
    (*static_cast<std::function<void(const T&)>*>(const_cast<void*>(e.obj)))(*static_cast<const T*>(signal));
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
  void Dynamic(const std::type_info& type, const void* mostDerived, bool withInterfaces);

  // Handlers added now first run on the next fire. A handler that destroys the bus ends the
  // delivery there.
  void Deliver(TypeEntry& t, const void* signal, bool withInterfaces) {
    if (!t.handlers.Dispatch(signal) || !withInterfaces) return;
    for (std::size_t i = 0; i < t.interfaces.size(); ++i) {
      const InterfaceLink link = t.interfaces[i];
      if (!_types[link.id].handlers.Dispatch(link.cast(signal))) return;
    }
  }

  // Indexed by the process-wide signal type id; a type not declared here stays undeclared.
  std::deque<TypeEntry> _types;                                // references stay put when a type is declared mid-delivery
  std::unordered_map<std::type_index, std::uint32_t> _byType;  // for run-time dispatch
  const std::type_info* _lastDynamicType = nullptr;            // declared types only; declarations are never undone
  std::uint32_t _lastDynamicId = 0;
  SubscriptionId _nextId = 0;
};

}  // namespace engine::di
