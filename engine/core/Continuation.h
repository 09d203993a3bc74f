#pragma once
// The way back into a suspended task or routine, for what completes later: a task, the next
// turn of the main loop, a tween. It holds the waiter's wait id rather than a bare coroutine
// handle: once the waiter no longer waits (it was resumed, its routine was stopped, its frame
// was destroyed) the id reads as dead and Resume and Cancel do nothing.
//
// An awaitable that completes later takes a Continuation in await_suspend and calls Resume
// once when it completes, or Cancel when it never will (its world or its tween is gone):
// a cancelled routine is stopped; a cancelled task's frame is destroyed and whoever awaits
// that task is cancelled in turn.

#include <concepts>
#include <cstdint>
#include <utility>

#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"

namespace engine {

class Continuation {
 public:
  struct Ops {
    // Makes the waiter ready and returns the coroutine to resume (or resumes it itself and
    // returns a no-op handle).
    std::coroutine_handle<> (*wake)(void* target, LifeId wait, std::uint32_t tag);
    void (*cancel)(void* target, LifeId wait, std::uint32_t tag);
  };

  Continuation() = default;
  Continuation(const Ops* ops, void* target, LifeId wait, std::uint32_t tag = 0)
      : _ops(ops), _target(target), _wait(wait), _tag(tag) {}
  Continuation(Continuation&& o) noexcept
      : _ops(std::exchange(o._ops, nullptr)), _target(o._target), _wait(std::exchange(o._wait, {})), _tag(o._tag) {}
  Continuation& operator=(Continuation&& o) noexcept {
    if (this != &o) {
      Cancel();
      _ops = std::exchange(o._ops, nullptr);
      _target = o._target;
      _wait = std::exchange(o._wait, {});
      _tag = o._tag;
    }
    return *this;
  }
  Continuation(const Continuation&) = delete;
  Continuation& operator=(const Continuation&) = delete;
  // Dropped without being resumed: the waiter would wait for ever, so it is cancelled.
  ~Continuation() { Cancel(); }

  // The waiter still waits for this.
  bool IsWaiting() const { return _ops && IsAlive(_wait); }
  explicit operator bool() const { return IsWaiting(); }

  // Resumes the waiter; afterwards this continuation is empty.
  void Resume() { Wake().resume(); }
  // For a final awaiter's symmetric transfer: the coroutine to resume next (a no-op handle
  // when there is none, or when the waiter was resumed already).
  std::coroutine_handle<> Wake() {
    if (!IsWaiting()) {
      _ops = nullptr;
      return std::noop_coroutine();
    }
    const Ops* ops = std::exchange(_ops, nullptr);
    return ops->wake(_target, std::exchange(_wait, {}), _tag);
  }
  // Ends the waiter without resuming it; afterwards this continuation is empty.
  void Cancel() {
    if (!IsWaiting()) {
      _ops = nullptr;
      return;
    }
    const Ops* ops = std::exchange(_ops, nullptr);
    ops->cancel(_target, std::exchange(_wait, {}), _tag);
  }

 private:
  const Ops* _ops = nullptr;
  void* _target = nullptr;
  LifeId _wait;
  std::uint32_t _tag = 0;
};

// Something that completes later and hands its completion to a Continuation: what tasks and
// routines may await besides the scheduler's own waits.
template <class A>
concept ContinuationAwaitable = requires(A& a, Continuation c) {
  { a.await_ready() } -> std::convertible_to<bool>;
  a.await_suspend(std::move(c));
  a.await_resume();
};

}  // namespace engine
