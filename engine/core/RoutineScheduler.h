#pragma once
// Owns the parked routines of one world and resumes them in their frame phases.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;

class RoutineScheduler {
 public:
  struct Ref {
    std::uint32_t slot;
    std::uint32_t gen;
  };

  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(const RoutineHandle& h);
  bool IsRunning(const RoutineHandle& h) const;
  std::size_t RunningCount() const { return _slots.size() - _free.size(); }

  // Clocks the timed waits compare against; the world keeps them current.
  void SetClocks(double scaledTime, double realTime, std::uint64_t frame) {
    _scaledTime = scaledTime;
    _realTime = realTime;
    _frame = frame;
  }

  // Frame phases.
  // The routines waiting for this physics step; the list holds until the next call (it is
  // kept, with its room, from step to step).
  const std::vector<Ref>& TakePhysicsWaiters();
  void ResumeAll(const std::vector<Ref>& refs);
  void BeginFrame();        // snapshots the next-frame waiters
  void ResumeFramePhase();  // next-frame waiters, timers, conditions
  void ResumeEndOfFrame();

  void Park(std::uint32_t slot, detail::Wait kind, double seconds);
  void ParkUntil(std::uint32_t slot, std::function<bool()> until);
  // The routine waits for something outside the scheduler (a task, the next turn, a tween).
  Continuation ParkExternal(std::uint32_t slot);

 private:
  struct Slot {
    Routine::Handle h;
    std::uint32_t gen = 1;
    LifeId external;  // the outside wait under way, if any
    bool running = false;
    bool stopRequested = false;
    bool wakeAgain = false;  // an outside wait completed while the routine was suspending
  };
  struct Timer {
    Ref ref;
    double wakeAt;
    std::uint64_t parkedFrame;
  };
  struct Condition {
    Ref ref;
    std::function<bool()> fn;
    std::uint64_t parkedFrame;
  };

  bool Valid(const Ref& r) const { return r.slot < _slots.size() && _slots[r.slot].gen == r.gen && _slots[r.slot].h; }
  void Resume(const Ref& r);
  void Free(std::uint32_t slot);
  void ResumeTimers(std::vector<Timer>& timers, double now);
  static std::coroutine_handle<> WakeExternal(void* target, LifeId wait, std::uint32_t slot);
  static void CancelExternal(void* target, LifeId wait, std::uint32_t slot);
  static const Continuation::Ops kExternalOps;

  LifeId _life = NewLife();
  std::vector<Slot> _slots;
  std::vector<std::uint32_t> _free;
  std::vector<Ref> _physics, _nextFrame, _nextFrameBatch, _endOfFrame;
  // The other halves of the swaps above, kept so that a steady frame allocates nothing.
  std::vector<Ref> _physicsBatch, _endOfFrameBatch, _due;
  std::vector<Condition> _untilBatch;
  std::vector<Timer> _scaled, _real;
  std::vector<Condition> _until;
  double _scaledTime = 0, _realTime = 0;
  std::uint64_t _frame = 0;
};

}  // namespace engine
