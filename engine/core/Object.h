#pragma once
// Lifetimes and handles.
//
// Everything that can end while something else still refers to it (objects, components,
// coroutines waiting for something) holds a LifeId: a slot in one table of generations and the
// generation it was given. Ending the lifetime bumps the slot's generation, so every copy of
// the id, wherever it is kept (a handle, a frame list, a destruction queue, an event, a
// continuation), reads as dead from then on without touching the object. A stale entry is
// recognised and skipped, never dereferenced.
//
// What a game programmer can rely on:
// - A Handle<T> reads as null once its target is destroyed; a raw pointer does not. Keep
//   handles, never raw pointers, to objects and components across frames or across any call
//   that can destroy them (a contact call, an event, a signal, a routine's wait).
// - World::Destroy (object or component) may be called from anywhere, also from OnDestroy and
//   from contact calls; it takes effect at the end of the frame, once per object.
// - World::DestroyImmediate may be called from anywhere, also inside the frame: the objects
//   run their last calls (OnDisable, OnDestroy) at once, their routines stop, their handles
//   read null at once and nothing the engine keeps calls them again. Their memory is returned
//   when the engine call running returns (the end of the frame inside a frame), so code that
//   is still on the stack (a contact call, an event being raised) does not lose its object.
//   Called from a destruction call, it runs once that destruction has finished.
// - What is created under, or moved under, an object while that object is being destroyed
//   goes with it.
// - What a routine may await: see Routine.h; what a task may await: see Task.h.
//
// Objects are made, destroyed and referred to on the main loop only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "engine/core/Assert.h"

namespace engine {

struct LifeId {
  std::uint32_t index = 0;
  std::uint32_t gen = 0;  // 0: the null id, never alive
  friend bool operator==(const LifeId&, const LifeId&) = default;
};

namespace detail {

// A plain array grown by hand: constant-initialised and never destroyed, so ids may be checked
// from any static destructor too.
struct LifeTable {
  static constexpr std::uint32_t kRetired = 0xffffffffu;  // a slot whose generations ran out
  std::uint32_t* gens = nullptr;
  std::uint32_t* freeSlots = nullptr;
  std::uint32_t size = 0, capacity = 0, freeCount = 0;

  bool Alive(LifeId id) const { return id.index < size && gens[id.index] == id.gen; }

  LifeId Acquire() {
    if (freeCount > 0) {
      const std::uint32_t i = freeSlots[--freeCount];
      return {i, gens[i]};
    }
    if (size == capacity) Grow();
    gens[size] = 1;
    return {size++, 1};
  }

  void Release(LifeId id) {
    if (!Alive(id)) return;
    if (++gens[id.index] == kRetired) return;  // never handed out again
    freeSlots[freeCount++] = id.index;
  }

  void Grow() {
    const std::uint32_t n = capacity ? capacity * 2 : 1024;
    auto* g = static_cast<std::uint32_t*>(std::realloc(gens, n * sizeof(std::uint32_t)));
    if (!g) throw std::bad_alloc();
    gens = g;
    auto* f = static_cast<std::uint32_t*>(std::realloc(freeSlots, n * sizeof(std::uint32_t)));
    if (!f) throw std::bad_alloc();
    freeSlots = f;
    capacity = n;
  }
};
static_assert(std::is_trivially_destructible_v<LifeTable>);

constinit inline LifeTable gLives;

}  // namespace detail

// True while the lifetime the id was given has not ended (the null id is never alive).
inline bool IsAlive(LifeId id) { return detail::gLives.Alive(id); }
// A new lifetime, and ending one (ending an ended or null one does nothing).
inline LifeId NewLife() { return detail::gLives.Acquire(); }
inline void EndLife(LifeId id) { detail::gLives.Release(id); }

// Base of everything that lives in the world and can be referred to by a handle.
class Object {
 public:
  Object() : _id(NewLife()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { EndLife(_id); }

  bool IsAlive() const { return engine::IsAlive(_id); }
  LifeId Id() const { return _id; }

 protected:
  void MarkDead() { EndLife(_id); }

 private:
  LifeId _id;
};

// A reference that reads as null once its target is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : _ptr(p), _id(p ? static_cast<const Object*>(p)->Id() : LifeId{}) {}
  Handle(T& p) : Handle(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : _ptr(other.Raw()), _id(other.Token()) {}

  T* Get() const { return engine::IsAlive(_id) ? _ptr : nullptr; }
  T* operator->() const {
    T* p = Get();
    ENGINE_ASSERT(p != nullptr, "dereferencing a null or destroyed handle");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsNull() const { return Get() == nullptr; }
  void Reset() {
    _ptr = nullptr;
    _id = {};
  }

  // The pointer as set, alive or not; for identity only, never dereference.
  T* Raw() const { return _ptr; }
  // The target's lifetime as it was when the handle was set.
  LifeId Token() const { return _id; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* _ptr = nullptr;
  LifeId _id;
};

// True when the object exists and has not been destroyed (null pointers read as dead).
inline bool IsAlive(const Object* o) { return o && o->IsAlive(); }

}  // namespace engine
