#pragma once
// Multicast events. Handlers run in subscription order. A handler is identified by its
// object and method, so subscribing and unsubscribing the same pair match. Handlers added
// while the event is being raised first run on the next raise; handlers removed while it is
// being raised are not called any more. Handlers on destroyed objects are skipped and leave
// the event. A handler may destroy the event itself (its owner destroyed at once outside the
// frame; inside it the memory stays until the frame ends): the raise then stops there.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/HandlerList.h"
#include "engine/core/Object.h"

namespace engine {

template <class... Args>
class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class T, class M>
  void Subscribe(T* obj, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    ENGINE_ASSERT(obj != nullptr, "Event::Subscribe: a method on a null object");
    _handlers.Add(List::MethodEntry(obj, method, &MethodCall<T, M>));
  }

  template <class T, class M>
  void Unsubscribe(T* obj, M method) {
    _handlers.RemoveMethod(obj, method);
  }

  // A free handler; remove it with the returned id. `owner`, when given, silences the
  // handler once that object is destroyed.
  SubscriptionId Subscribe(std::function<void(Args...)> fn, const Object* owner = nullptr) {
    ENGINE_ASSERT(static_cast<bool>(fn), "Event::Subscribe: an empty function");
    const SubscriptionId id = ++_nextId;
    _handlers.Add(List::FunctionEntry(std::make_shared<Function>(std::move(fn)), &FunctionCall, id, owner));
    return id;
  }

  void Unsubscribe(SubscriptionId id) { _handlers.RemoveId(id); }
  void UnsubscribeAll() { _handlers.RemoveAll(); }

  void Invoke(Args... args) { _handlers.Dispatch(args...); }
  void operator()(Args... args) { _handlers.Dispatch(args...); }

  std::size_t Count() const { return _handlers.Count(); }
  bool Empty() const { return Count() == 0; }

 private:
  using List = HandlerList<Args...>;
  using Function = std::function<void(Args...)>;

  template <class T, class M>
  static void MethodCall(const typename List::Entry& e, Args... args) {
    T* obj = static_cast<T*>(const_cast<void*>(e.obj));
    const M method = detail::MethodOf<M>(e.key);
    std::invoke(method, obj, std::forward<Args>(args)...);
  }
  static void FunctionCall(const typename List::Entry& e, Args... args) {
    (*static_cast<Function*>(const_cast<void*>(e.obj)))(std::forward<Args>(args)...);
  }

  List _handlers;
  SubscriptionId _nextId = 0;
};

}  // namespace engine
