#pragma once
// The injection container. Installers bind service types while the container is installing;
// when installing finishes, non-lazy bindings are resolved and queued assets are injected.
// Anything that wants collaborators implements Injectable and asks for them in its one
// Inject method:
//
//   void LevelManager::Inject(engine::di::Container& c) {
//     _bus = &c.Resolve<engine::di::SignalBus>();
//     _saveManager = &c.Resolve<ISaveManager>();
//   }
//
// A missing binding is an InjectionError naming the type asked for and who asked.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/di/SignalBus.h"

namespace engine {
class Component;
}

namespace engine::di {

class Container;

class Injectable {
 public:
  virtual ~Injectable() = default;
  virtual void Inject(Container& container) = 0;
};

class InjectionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class Container {
 private:
  struct Binding;

 public:
  // Returned by the Bind calls: marks a binding non-lazy.
  class BindingBuilder {
   public:
    BindingBuilder& NonLazy();

   private:
    friend class Container;
    BindingBuilder(Container& c, std::type_index t) : _c(&c), _type(t) {}
    Container* _c;
    std::type_index _type;
  };

  Container() = default;
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  // --- Installing ---------------------------------------------------------------------
  void BeginInstall();
  // Resolves the non-lazy bindings (in binding order), then injects the queued assets.
  void FinishInstall();
  bool IsInstalling() const { return _installing; }

  // Single: one Impl, made (and injected) on first need.
  template <class S, class Impl = S>
  BindingBuilder Bind() {
    static_assert(std::is_base_of_v<S, Impl> && std::is_default_constructible_v<Impl>);
    Binding b = MakeBinding<S, Impl>();
    b.create = [](Binding& self) {
      auto p = std::make_shared<Impl>();
      self.owner = p;
      Fill<S, Impl>(self, p.get());
    };
    return Add(std::move(b));
  }
  // From instance: hands out an existing object (not owned). A component that is destroyed
  // stops answering.
  template <class S, class Impl>
  BindingBuilder BindInstance(Impl& obj) {
    static_assert(std::is_base_of_v<S, Impl>);
    Binding b = MakeBinding<S, Impl>();
    Fill<S, Impl>(b, &obj);
    return Add(std::move(b));
  }
  // From instance, owned by the container from now on.
  template <class S, class Impl>
  BindingBuilder BindInstance(std::shared_ptr<Impl> obj) {
    static_assert(std::is_base_of_v<S, Impl>);
    if (!obj) throw std::invalid_argument("BindInstance<" + TypeName(typeid(S)) + ">: null object");
    Binding b = MakeBinding<S, Impl>();
    b.owner = obj;
    Fill<S, Impl>(b, obj.get());
    return Add(std::move(b));
  }

  // Queues an asset to be injected when installing finishes.
  void QueueForInjection(std::shared_ptr<Injectable> asset);

  // The bus of this container (made on the first call).
  SignalBus& InstallSignalBus();
  // Declarations go through the container so they happen only while installing.
  template <class T>
  void DeclareSignalWithInterfaces() {
    BusForDeclaring(typeid(T)).DeclareSignalWithInterfaces<T>();
  }
  template <class T>
  void DeclareSignal() {
    BusForDeclaring(typeid(T)).DeclareSignal<T>();
  }

  // --- Resolving ----------------------------------------------------------------------
  template <class T>
  T& Resolve() {
    if (T* p = TryResolve<T>()) return *p;
    throw InjectionError(Asker() + "needs " + TypeName(typeid(T)) + ", which nothing binds");
  }
  template <class T>
  T* TryResolve() {
    return static_cast<T*>(ResolveRaw(std::type_index(typeid(T))));
  }
  template <class T>
  bool HasBinding() const {
    return FindBinding(std::type_index(typeid(T))) != nullptr;
  }

  // Injects an object once (a second call for the same live object does nothing).
  // `who` names it in errors.
  void Inject(Injectable& obj, const std::string& who, const Object* lifeOf = nullptr);
  // Injects a component if it is Injectable; errors name its type and its object.
  void InjectComponent(Component& c);

 private:
  struct Binding {
    std::type_index service{typeid(void)};
    const std::type_info* serviceType = nullptr;
    const std::type_info* impl = nullptr;
    void* instance = nullptr;          // as S*
    Injectable* injectable = nullptr;  // the same object, if it wants injection
    std::shared_ptr<void> owner;
    LifeId life;                           // set for objects with a lifetime
    std::function<void(Binding&)> create;  // single bindings not made yet
    bool nonLazy = false;
    bool resolving = false;
    bool injected = false;
  };

  template <class S, class Impl>
  static Binding MakeBinding() {
    Binding b;
    b.service = std::type_index(typeid(S));
    b.serviceType = &typeid(S);
    b.impl = &typeid(Impl);
    return b;
  }
  template <class S, class Impl>
  static void Fill(Binding& b, Impl* p) {
    b.instance = static_cast<void*>(static_cast<S*>(p));
    if constexpr (std::is_base_of_v<Injectable, Impl>) b.injectable = static_cast<Injectable*>(p);
    if constexpr (std::is_base_of_v<Object, Impl>) b.life = static_cast<const Object*>(p)->Id();
  }

  BindingBuilder Add(Binding b);
  const Binding* FindBinding(std::type_index t) const;
  Binding* FindBinding(std::type_index t);
  void* ResolveRaw(std::type_index t);
  // By index: injecting can run installers, which grow the list and move its entries.
  void Realize(std::size_t index);
  SignalBus& BusForDeclaring(const std::type_info& t);
  std::string Asker() const;
  static bool Gone(const Binding& b);  // bound to an object that has been destroyed

  std::vector<Binding> _bindings;  // in binding order; never hold a reference across a call out
  std::vector<std::shared_ptr<Injectable>> _queued;
  // Objects injected so far, with their lifetime when they have one (addresses get reused).
  struct Injected {
    LifeId life;
    bool tracked = false;
  };
  std::unordered_map<const Injectable*, Injected> _injected;
  std::size_t _pruneAt = 64;
  std::vector<std::string> _askers;  // who is being injected, innermost last
  bool _installing = false;
};

}  // namespace engine::di
