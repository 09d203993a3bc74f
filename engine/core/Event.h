#pragma once
// Multicast events. Handlers run in subscription order. A handler is identified by its
// object and method, so subscribing and unsubscribing the same pair match. Handlers added
// while the event is being raised first run on the next raise; handlers removed while it is
// being raised are not called any more. Handlers on destroyed objects are skipped. A handler
// may destroy the event itself (its owner destroyed at once outside the frame; inside it the
// memory stays until the frame ends): the raise then stops there.

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
 public:
  Event() = default;
  ~Event() {
    // Destroyed by one of its own handlers: the handlers stay with the raise until it unwinds.
    if (_raising) {
      _raising->gone = true;
      _raising->keep = std::move(_entries);
    }
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  template <class T, class M>
  void Subscribe(T* obj, M method) {
    static_assert(std::is_member_function_pointer_v<M>);
    ENGINE_ASSERT(obj != nullptr, "Event::Subscribe: a method on a null object");
    Entry e;
    e.obj = obj;
    e.key = KeyOf(method);
    e.keyType = &typeid(M);
    if constexpr (std::is_base_of_v<Object, T>) e.life = obj->Id();
    e.fn = [obj, method](Args... args) { std::invoke(method, obj, std::forward<Args>(args)...); };
    e.id = ++_nextId;
    _entries.push_back(std::move(e));
  }

  template <class T, class M>
  void Unsubscribe(T* obj, M method) {
    const auto key = KeyOf(method);
    for (auto& e : _entries) {
      if (!e.removed && e.obj == obj && e.keyType == &typeid(M) && e.key == key) {
        Remove(e);
        return;  // one subscription per call, like subscribing
      }
    }
  }

  // A free handler; remove it with the returned id. `owner`, when given, silences the
  // handler once that object is destroyed.
  SubscriptionId Subscribe(std::function<void(Args...)> fn, const Object* owner = nullptr) {
    ENGINE_ASSERT(static_cast<bool>(fn), "Event::Subscribe: an empty function");
    Entry e;
    e.fn = std::move(fn);
    if (owner) e.life = owner->Id();
    const SubscriptionId id = e.id = ++_nextId;
    _entries.push_back(std::move(e));
    return id;
  }

  void Unsubscribe(SubscriptionId id) {
    for (auto& e : _entries)
      if (!e.removed && e.id == id) {
        Remove(e);
        return;
      }
  }

  void UnsubscribeAll() {
    for (auto& e : _entries) e.removed = true;
    if (_depth == 0)
      Compact();
    else
      _dirty = true;
  }

  void Invoke(Args... args) {
    const std::size_t n = _entries.size();
    ++_depth;
    Raise raise;
    raise.outer = _raising;
    // Reset by the guard below, or never read again when a handler destroyed the event.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    _raising = &raise;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    struct Guard {
      Event* ev;
      Raise* r;
      ~Guard() {
        if (r->gone) {  // the event is gone: touch nothing of it, tell the raises around
          if (r->outer) {
            r->outer->gone = true;
            r->outer->keep = std::move(r->keep);
          }
          return;
        }
        ev->_raising = r->outer;
        if (--ev->_depth == 0 && ev->_dirty) ev->Compact();
      }
    } guard{this, &raise};
    for (std::size_t i = 0; i < n && !raise.gone; ++i) {
      Entry& e = _entries[i];  // deque: stays put when handlers subscribe, and when moved away
      if (e.removed || Ended(e)) continue;
      e.fn(args...);
    }
  }
  void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

  std::size_t Count() const {
    std::size_t c = 0;
    for (auto& e : _entries)
      if (!e.removed && !Ended(e)) ++c;
    return c;
  }
  bool Empty() const { return Count() == 0; }

 private:
  using Key = std::array<unsigned char, 2 * sizeof(void*)>;
  struct Entry {
    const void* obj = nullptr;
    Key key{};
    const std::type_info* keyType = nullptr;
    LifeId life;  // the null id: not bound to an object
    std::function<void(Args...)> fn;
    SubscriptionId id = 0;
    bool removed = false;
  };

  static bool Ended(const Entry& e) { return e.life.gen != 0 && !IsAlive(e.life); }

  template <class M>
  static Key KeyOf(M method) {
    static_assert(sizeof(M) <= sizeof(Key));
    Key k{};
    std::memcpy(k.data(), &method, sizeof(M));
    return k;
  }

  void Remove(Entry& e) {
    e.removed = true;
    if (_depth == 0)
      Compact();
    else
      _dirty = true;
  }

  void Compact() {
    std::erase_if(_entries, [](const Entry& e) { return e.removed; });
    _dirty = false;
  }

  std::deque<Entry> _entries;
  int _depth = 0;
  bool _dirty = false;
  struct Raise {
    bool gone = false;
    std::deque<Entry> keep;
    Raise* outer = nullptr;
  };
  Raise* _raising = nullptr;  // the innermost raise under way
  SubscriptionId _nextId = 0;
};

}  // namespace engine
