#pragma once
// Asynchronous operations. A task starts running inside the call that creates it and runs
// to completion there unless it awaits something that suspends. Awaiting a task from another
// task or from a routine resumes the awaiter when it completes. A task that is dropped before
// it completes keeps running and cleans up after itself.
//
// What a task may await: another task, World::NextTurn(), a tween's Completion(), or anything
// else that hands its completion to a Continuation (Continuation.h). The frame waits
// (NextFrame, Seconds, ...) belong to routines; awaiting anything else does not compile.
//
// A task whose wait can never complete (its world was destroyed while it waited for the next
// turn, its tween went away unfinished) is cancelled: its frame is destroyed, IsCancelled()
// reads true, Result() throws TaskCancelled, and whoever awaits it is cancelled in turn (a
// routine is stopped).

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/core/Continuation.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"

namespace engine {

template <class T>
class Task;

class TaskCancelled : public std::runtime_error {
 public:
  TaskCancelled() : std::runtime_error("the task was cancelled: what it waited for can no longer complete") {}
};

namespace detail {

struct TaskPromiseBase {
  Continuation continuation;  // whoever awaits this task
  std::exception_ptr error;
  LifeId frame = NewLife();  // ends when the frame is destroyed
  LifeId wait;               // the wait under way, if any
  std::coroutine_handle<> self;
  bool detached = false;

  TaskPromiseBase() = default;
  TaskPromiseBase(const TaskPromiseBase&) = delete;
  TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
  // Ends the ids first: destroying `continuation` afterwards cancels an awaiter of a task that
  // never completed, and that awaiter's frame may own this task.
  ~TaskPromiseBase() {
    EndLife(frame);
    EndLife(wait);
  }

  std::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }

  static std::coroutine_handle<> Wake(void* target, LifeId wait, std::uint32_t) {
    auto* p = static_cast<TaskPromiseBase*>(target);
    EndLife(wait);
    p->wait = {};
    return p->self;
  }
  static void Cancel(void* target, LifeId wait, std::uint32_t) {
    auto* p = static_cast<TaskPromiseBase*>(target);
    EndLife(wait);
    p->wait = {};
    p->self.destroy();
  }
  static constexpr Continuation::Ops kOps{&Wake, &Cancel};

  template <class A>
  struct Wait {
    A inner;
    TaskPromiseBase* p;
    bool await_ready() { return inner.await_ready(); }
    void await_suspend(std::coroutine_handle<>) {
      p->wait = NewLife();
      inner.await_suspend(Continuation(&kOps, p, p->wait));
    }
    decltype(auto) await_resume() { return inner.await_resume(); }
  };
  template <class A>
  requires ContinuationAwaitable<std::remove_reference_t<A>> Wait<A> await_transform(A&& a) {
    return Wait<A>{std::forward<A>(a), this};
  }
  // Nothing else: a bare coroutine handle kept by someone else could outlive this frame.
  template <class A>
  void await_transform(A&&) = delete;

  template <class P>
  struct Final {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      auto& p = h.promise();
      Continuation next = std::move(p.continuation);
      if (p.detached) h.destroy();
      return next.Wake();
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
  explicit Task(Handle h) : _h(h), _frame(h ? h.promise().frame : LifeId{}) {}
  Task(Task&& o) noexcept : _h(std::exchange(o._h, {})), _frame(std::exchange(o._frame, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Drop();
      _h = std::exchange(o._h, {});
      _frame = std::exchange(o._frame, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() { Drop(); }

  bool IsValid() const { return static_cast<bool>(_h); }
  bool IsCancelled() const { return _h && !IsAlive(_frame); }
  bool IsCompleted() const { return _h && (IsCancelled() || _h.done()); }
  bool IsFaulted() const { return IsCompleted() && (IsCancelled() || _h.promise().error); }

  // The result of a completed task; rethrows its error. Throws std::logic_error while running
  // and TaskCancelled for a cancelled task.
  decltype(auto) Result() const {
    if (!IsCompleted()) throw std::logic_error("the task has not completed");
    if (IsCancelled()) throw TaskCancelled();
    if (_h.promise().error) std::rethrow_exception(_h.promise().error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*_h.promise().value);
  }

  bool await_ready() const noexcept { return !_h || IsCancelled() || _h.done(); }
  void await_suspend(Continuation awaiting) { _h.promise().continuation = std::move(awaiting); }
  T await_resume() {
    if (!_h) throw std::logic_error("awaiting an empty task");
    if (IsCancelled()) throw TaskCancelled();
    if (_h.promise().error) std::rethrow_exception(_h.promise().error);
    if constexpr (!std::is_void_v<T>) return std::move(*_h.promise().value);
  }

 private:
  void Drop() {
    if (!_h) return;
    if (!IsAlive(_frame)) {
      // cancelled: the frame is gone already
    } else if (_h.done()) {
      _h.destroy();
    } else {
      _h.promise().detached = true;
    }
    _h = {};
    _frame = {};
  }
  Handle _h;
  LifeId _frame;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() {
  auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(*this);
  self = h;
  return Task<T>(h);
}
inline Task<void> detail::TaskPromise<void>::get_return_object() {
  auto h = std::coroutine_handle<TaskPromise<void>>::from_promise(*this);
  self = h;
  return Task<void>(h);
}

// A task that has already completed with a value.
template <class T>
Task<T> FromResult(T value) {
  co_return value;
}
inline Task<void> CompletedTask() { co_return; }

}  // namespace engine
