#pragma once
// The handler list behind engine::Event and the signal bus.
//
// A handler is an object and a method (so an equal pair finds it again to remove it), or a
// function kept by the list and found by its subscription id. A handler bound to an object
// that is destroyed is skipped from then on and leaves the list at the next compaction. The
// list may change while it is dispatched: handlers added then first run on the next dispatch,
// handlers removed then are not called any more, and the removed entries are dropped once the
// outermost dispatch returns. A handler may destroy the list itself: the dispatch then stops
// there, the handlers stay alive until it unwinds, and Dispatch returns false.
//
// Entries live in a vector and may move while a handler runs (another handler subscribes), so
// a call reads what it needs from its entry before it calls into game code.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine {

using SubscriptionId = std::uint64_t;

namespace detail {

using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;

template <class M>
MethodKey KeyOf(M method) {
  static_assert(std::is_member_function_pointer_v<M>);
  static_assert(sizeof(M) <= sizeof(MethodKey));
  MethodKey k{};
  std::memcpy(k.data(), &method, sizeof(M));
  return k;
}

template <class M>
M MethodOf(const MethodKey& key) {
  M method;
  std::memcpy(&method, key.data(), sizeof(M));
  return method;
}

}  // namespace detail

template <class... Args>
class HandlerList {
 public:
  struct Entry;
  // Runs one handler. It reads the entry's fields before calling game code (see above).
  using Call = void (*)(const Entry&, Args...);
  struct Entry {
    const void* obj = nullptr;  // the object, or the kept function
    detail::MethodKey key{};
    const std::type_info* keyType = nullptr;
    LifeId life;                 // the null id: not bound to an object
    std::shared_ptr<void> keep;  // a free handler's function
    Call call = nullptr;
    SubscriptionId id = 0;
    bool removed = false;
  };

  HandlerList() = default;
  ~HandlerList() {
    // A vector move keeps every entry where it is; the dispatch under way frees them.
    if (_raising) _raising->kept = new std::vector<Entry>(std::move(_entries));
  }
  HandlerList(const HandlerList&) = delete;
  HandlerList& operator=(const HandlerList&) = delete;
  HandlerList(HandlerList&& o) noexcept : _entries(std::move(o._entries)), _dirty(o._dirty) {
    ENGINE_ASSERT(o._raising == nullptr, "HandlerList moved while it is dispatched");
  }

  // A method of `obj`; the handler ends with obj when obj is an engine Object.
  template <class C, class M>
  static Entry MethodEntry(C* obj, M method, Call call) {
    Entry e;
    e.obj = obj;
    e.key = detail::KeyOf(method);
    e.keyType = &typeid(M);
    if constexpr (std::is_base_of_v<Object, C>) e.life = obj->Id();
    e.call = call;
    return e;
  }
  // A function the list keeps; `owner`, when given, ends the handler with that object.
  template <class F>
  static Entry FunctionEntry(std::shared_ptr<F> fn, Call call, SubscriptionId id, const Object* owner) {
    Entry e;
    e.obj = fn.get();
    e.keep = std::move(fn);
    if (owner) e.life = owner->Id();
    e.call = call;
    e.id = id;
    return e;
  }

  void Add(Entry e) {
    // Drop ended handlers now and then, so a list nobody dispatches does not grow for ever.
    if (!_raising && _entries.size() >= 16 && _entries.size() == _entries.capacity()) Compact();
    _entries.push_back(std::move(e));
  }

  // Removes one subscription of this object and method (one per call, as subscribing adds one).
  template <class M>
  void RemoveMethod(const void* obj, M method) {
    const auto key = detail::KeyOf(method);
    for (auto& e : _entries)
      if (!e.removed && e.obj == obj && e.keyType == &typeid(M) && e.key == key) return Remove(e);
  }
  void RemoveId(SubscriptionId id) {
    for (auto& e : _entries)
      if (!e.removed && e.id == id) return Remove(e);
  }
  void RemoveAll() {
    for (auto& e : _entries) e.removed = true;
    Changed();
  }

  // Live handlers: not removed, their owner alive.
  std::size_t Count() const {
    std::size_t c = 0;
    for (auto& e : _entries)
      if (!e.removed && !Ended(e)) ++c;
    return c;
  }

  // Calls every live handler that was in the list when the dispatch began, in order. False
  // when a handler destroyed the list: the caller must not touch it, nor what holds it.
  template <class... A>
  bool Dispatch(A&&... args) {
    const std::size_t n = _entries.size();
    if (n == 0) return true;
    Raise raise;
    raise.outer = _raising;
    // Reset by the guard below, or never read again when a handler destroyed the list.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    _raising = &raise;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    struct Guard {
      HandlerList* list;
      Raise* r;
      ~Guard() {
        if (r->kept) [[unlikely]] {  // the list is gone: touch nothing of it
          if (r->outer)
            r->outer->kept = r->kept;  // the outermost dispatch frees the handlers
          else
            delete r->kept;
          return;
        }
        list->_raising = r->outer;
        if (!r->outer && list->_dirty) list->Compact();
      }
    } guard{this, &raise};
    for (std::size_t i = 0; i < n && !raise.kept; ++i) {
      const Entry& e = _entries[i];  // by index: a handler may subscribe and grow the list
      if (e.removed) continue;
      if (Ended(e)) {
        _dirty = true;
        continue;
      }
      e.call(e, args...);
    }
    return !raise.kept;
  }

 private:
  struct Raise {
    Raise* outer = nullptr;
    std::vector<Entry>* kept = nullptr;  // set when a handler destroyed the list
  };

  static bool Ended(const Entry& e) { return e.life.gen != 0 && !IsAlive(e.life); }

  void Remove(Entry& e) {
    e.removed = true;
    Changed();
  }
  void Changed() {
    if (_raising)
      _dirty = true;
    else
      Compact();
  }
  void Compact() {
    std::erase_if(_entries, [](const Entry& x) { return x.removed || Ended(x); });
    _dirty = false;
  }

  std::vector<Entry> _entries;
  bool _dirty = false;
  Raise* _raising = nullptr;  // the innermost dispatch under way
};

}  // namespace engine
