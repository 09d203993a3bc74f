#pragma once
// An event whose listeners are added and removed in code, or configured in asset data as a
// list of calls: a target component and the name of a parameterless method, resolved through
// the MethodTable when the event is raised. Configured calls run first, then code listeners.
// Copying an object copies its configured calls (targets follow the copy), not code listeners.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {

class Component;

struct ConfiguredCall {
  Handle<Component> target;
  std::string method;

  static void Describe(TypeBuilder<ConfiguredCall>& t) {
    t.Field("target", &ConfiguredCall::target).Field("method", &ConfiguredCall::method);
  }
};

namespace detail {
// Runs the configured calls; a call whose target is gone or whose method is unknown is logged.
void RunConfiguredCalls(const std::vector<ConfiguredCall>& calls);
}  // namespace detail

template <class... Args>
class ConfigurableEvent {
 public:
  ConfigurableEvent() = default;
  ConfigurableEvent(const ConfigurableEvent&) = delete;
  ConfigurableEvent& operator=(const ConfigurableEvent&) = delete;

  template <class T, class M>
  void AddListener(T* obj, M method) {
    _code.Subscribe(obj, method);
  }
  template <class T, class M>
  void RemoveListener(T* obj, M method) {
    _code.Unsubscribe(obj, method);
  }
  SubscriptionId AddListener(std::function<void(Args...)> fn, const Object* owner = nullptr) {
    return _code.Subscribe(std::move(fn), owner);
  }
  void RemoveListener(SubscriptionId id) { _code.Unsubscribe(id); }
  // Code listeners only; configured calls are data and stay.
  void RemoveAllListeners() { _code.UnsubscribeAll(); }

  void AddConfiguredCall(Component* target, std::string method) { calls.push_back({target, std::move(method)}); }

  void Invoke(Args... args) {
    if (!calls.empty()) {
      const auto snapshot = calls;  // a call may edit the list
      detail::RunConfiguredCalls(snapshot);
    }
    _code.Invoke(args...);
  }
  void operator()(Args... args) { Invoke(args...); }

  std::size_t ListenerCount() const { return _code.Count() + calls.size(); }

  std::vector<ConfiguredCall> calls;

  static void Describe(TypeBuilder<ConfigurableEvent>& t) { t.Field("calls", &ConfigurableEvent::calls); }

 private:
  Event<Args...> _code;
};

}  // namespace engine
