#pragma once
// Timed routines: coroutines owned by a component and resumed by the world's frame loop.
//
//   engine::Routine Ramp() {
//     while (...) { ...; co_await engine::NextPhysicsStep(); }
//   }
//   _ramp = StartRoutine(Ramp());   // the first step runs inside StartRoutine
//
// A routine ends when it returns, when it is stopped by its handle or with all routines of
// its component, and when its component's object is deactivated or destroyed.
//
// What a routine may await: the scheduler's waits below (NextFrame, NextPhysicsStep,
// EndOfFrame, Seconds, RealSeconds, Until), and what hands its completion to a Continuation
// (a Task, World::NextTurn(), a tween's Completion()). Those go through the scheduler, so
// stopping the routine while it waits is safe, and a wait that is cancelled stops the routine.
// Awaiting anything else does not compile.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Continuation.h"
#include "engine/core/Coroutine.h"

namespace engine {

class RoutineScheduler;
class Component;

namespace detail {
template <class A>
concept SchedulerWait = requires {
  typename A::SchedulerWaitTag;
};
template <class A>
struct RoutineWait;
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    template <class A>
    requires detail::SchedulerWait<std::remove_cvref_t<A>> A && await_transform(A&& a) { return std::forward<A>(a); }
    template <class A>
    requires(!detail::SchedulerWait<std::remove_cvref_t<A>> &&
             ContinuationAwaitable<std::remove_reference_t<A>>) detail::RoutineWait<A> await_transform(A&& a) {
      return {std::forward<A>(a), this};
    }
    // Nothing else: a bare coroutine handle kept by someone else could outlive the routine.
    template <class A>
    void await_transform(A&&) = delete;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : _h(o._h) { o._h = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_h) _h.destroy();
      _h = o._h;
      o._h = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_h) _h.destroy();
  }

  Handle Release() {
    Handle h = _h;
    _h = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : _h(h) {}
  Handle _h;
};

// Refers to a started routine. Stopping a finished or stopped routine does nothing, and so
// does anything done with a handle that outlived its world.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  void Stop();

 private:
  friend class RoutineScheduler;
  RoutineHandle(RoutineScheduler* s, LifeId scheduler, std::uint32_t slot, std::uint32_t gen)
      : _s(s), _scheduler(scheduler), _slot(slot), _gen(gen) {}
  RoutineScheduler* Scheduler() const { return IsAlive(_scheduler) ? _s : nullptr; }
  RoutineScheduler* _s = nullptr;  // only through Scheduler(), which checks it still exists
  LifeId _scheduler;
  std::uint32_t _slot = 0;
  std::uint32_t _gen = 0;
};

namespace detail {
// Parks the routine as waiting for something outside the scheduler; the continuation resumes
// it through the scheduler.
Continuation ParkExternal(Routine::promise_type& p);

template <class A>
struct RoutineWait {
  A inner;
  Routine::promise_type* p;
  bool await_ready() { return inner.await_ready(); }
  void await_suspend(Routine::Handle) { inner.await_suspend(ParkExternal(*p)); }
  decltype(auto) await_resume() { return inner.await_resume(); }
};

enum class Wait : std::uint8_t { NextFrame, PhysicsStep, EndOfFrame, ScaledSeconds, RealSeconds, Until };
void Park(Routine::promise_type& p, Wait kind, double seconds);
void ParkUntil(Routine::promise_type& p, std::function<bool()> until);

template <Wait K>
struct SimpleWait {
  using SchedulerWaitTag = void;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { Park(h.promise(), K, 0); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after the every-frame calls.
inline detail::SimpleWait<detail::Wait::NextFrame> NextFrame() { return {}; }
// Resumes after the next physics step (with its contact calls).
inline detail::SimpleWait<detail::Wait::PhysicsStep> NextPhysicsStep() { return {}; }
// Resumes at the end of the frame, after rendering.
inline detail::SimpleWait<detail::Wait::EndOfFrame> EndOfFrame() { return {}; }

struct Seconds {
  double seconds;
  using SchedulerWaitTag = void;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::Park(h.promise(), detail::Wait::ScaledSeconds, seconds); }
  void await_resume() const noexcept {}
};

struct RealSeconds {
  double seconds;
  using SchedulerWaitTag = void;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::Park(h.promise(), detail::Wait::RealSeconds, seconds); }
  void await_resume() const noexcept {}
};

// Resumes in the first frame (from the next one on) in which the condition holds.
struct Until {
  using SchedulerWaitTag = void;
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::ParkUntil(h.promise(), condition); }
  void await_resume() const noexcept {}
};

}  // namespace engine
