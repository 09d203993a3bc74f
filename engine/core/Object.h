#pragma once
// Lifetime tokens and handles: a handle to a destroyed object or component reads as null.

#include <memory>
#include <type_traits>

namespace engine {

namespace detail {
struct Life {
  bool alive = true;
};
}  // namespace detail

// Base of everything that lives in the world and can be referred to by a handle.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { _life->alive = false; }

  bool IsAlive() const { return _life->alive; }
  const std::shared_ptr<detail::Life>& LifeToken() const { return _life; }

 protected:
  void MarkDead() { _life->alive = false; }

 private:
  std::shared_ptr<detail::Life> _life = std::make_shared<detail::Life>();
};

// A reference that reads as null once its target is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* p) : _ptr(p), _life(p ? static_cast<const Object*>(p)->LifeToken() : nullptr) {}
  Handle(T& p) : Handle(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Handle(const Handle<U>& other) : _ptr(other.Raw()), _life(other.Token()) {}

  T* Get() const { return (_life && _life->alive) ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsNull() const { return Get() == nullptr; }
  void Reset() {
    _ptr = nullptr;
    _life.reset();
  }

  // The pointer as set, alive or not; for identity only, never dereference.
  T* Raw() const { return _ptr; }
  const std::shared_ptr<detail::Life>& Token() const { return _life; }

  friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* _ptr = nullptr;
  std::shared_ptr<detail::Life> _life;
};

// True when the object exists and has not been destroyed (null pointers read as dead).
inline bool IsAlive(const Object* o) { return o && o->IsAlive(); }

}  // namespace engine
