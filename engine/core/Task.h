#pragma once
// Asynchronous operations. A task starts running inside the call that creates it and runs
// to completion there unless it awaits something that suspends. Awaiting a task from
// another task resumes the awaiter when it completes. A task that is dropped before it
// completes keeps running and cleans up after itself.

#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace engine {

template <class T>
class Task;

namespace detail {

struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  bool detached = false;

  std::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }

  template <class P>
  struct Final {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      auto& p = h.promise();
      std::coroutine_handle<> next = p.continuation ? p.continuation : std::noop_coroutine();
      if (p.detached) h.destroy();
      return next;
    }
    void await_resume() const noexcept {}
  };
};

template <class T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object();
  Final<TaskPromise> final_suspend() noexcept { return {}; }
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object();
  Final<TaskPromise> final_suspend() noexcept { return {}; }
  void return_void() {}
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : _h(h) {}
  Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Drop();
      _h = std::exchange(o._h, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() { Drop(); }

  bool IsValid() const { return static_cast<bool>(_h); }
  bool IsCompleted() const { return _h && _h.done(); }
  bool IsFaulted() const { return IsCompleted() && _h.promise().error; }

  // The result of a completed task; rethrows its error. Throws std::logic_error while running.
  decltype(auto) Result() const {
    if (!IsCompleted()) throw std::logic_error("the task has not completed");
    if (_h.promise().error) std::rethrow_exception(_h.promise().error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*_h.promise().value);
  }

  bool await_ready() const noexcept { return !_h || _h.done(); }
  void await_suspend(std::coroutine_handle<> awaiting) noexcept { _h.promise().continuation = awaiting; }
  T await_resume() {
    if (!_h) throw std::logic_error("awaiting an empty task");
    if (_h.promise().error) std::rethrow_exception(_h.promise().error);
    if constexpr (!std::is_void_v<T>) return std::move(*_h.promise().value);
  }

 private:
  void Drop() {
    if (!_h) return;
    if (_h.done())
      _h.destroy();
    else
      _h.promise().detached = true;
    _h = {};
  }
  Handle _h;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> detail::TaskPromise<void>::get_return_object() {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// A task that has already completed with a value.
template <class T>
Task<T> FromResult(T value) {
  co_return value;
}
inline Task<void> CompletedTask() { co_return; }

}  // namespace engine
