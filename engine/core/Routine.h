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

#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

class RoutineScheduler;
class Component;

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

// Refers to a started routine. Stopping a finished or stopped routine does nothing.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  void Stop();

 private:
  friend class RoutineScheduler;
  RoutineHandle(RoutineScheduler* s, std::uint32_t slot, std::uint32_t gen) : _s(s), _slot(slot), _gen(gen) {}
  RoutineScheduler* _s = nullptr;
  std::uint32_t _slot = 0;
  std::uint32_t _gen = 0;
};

namespace detail {
enum class Wait : std::uint8_t { NextFrame, PhysicsStep, EndOfFrame, ScaledSeconds, RealSeconds, Until };
void Park(Routine::promise_type& p, Wait kind, double seconds, std::function<bool()> until);

template <Wait K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { Park(h.promise(), K, 0, {}); }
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
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::Park(h.promise(), detail::Wait::ScaledSeconds, seconds, {}); }
  void await_resume() const noexcept {}
};

struct RealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::Park(h.promise(), detail::Wait::RealSeconds, seconds, {}); }
  void await_resume() const noexcept {}
};

// Resumes in the first frame (from the next one on) in which the condition holds.
struct Until {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { detail::Park(h.promise(), detail::Wait::Until, 0, condition); }
  void await_resume() const noexcept {}
};

}  // namespace engine
