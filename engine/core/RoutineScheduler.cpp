/*
 * Runs coroutines in numbered slots and resumes each one in the frame phase it awaits. Start puts
 * a routine in a slot and runs its first step; every await inside the scheduler then queues the
 * slot with its generation, and a phase swaps that queue out and resumes its entries. Waits
 * outside the scheduler come back through a Continuation instead. BeginFrame has to run before
 * ResumeFramePhase, which resumes only the next-frame waiters captured there.
 */
#include "engine/core/RoutineScheduler.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

// Rethrows to learn the type, then logs it. Since nothing escapes, the coroutine runs on to its
// final suspend, and Resume sees done() and frees the slot.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Write(LogType::Exception, "unknown exception in a routine");
  }
}

namespace detail {
void Park(Routine::promise_type& p, Wait kind, double seconds) { p.scheduler->Park(p.slot, kind, seconds); }
void ParkUntil(Routine::promise_type& p, std::function<bool()> until) { p.scheduler->ParkUntil(p.slot, std::move(until)); }
Continuation ParkExternal(Routine::promise_type& p) { return p.scheduler->ParkExternal(p.slot); }
}  // namespace detail

const Continuation::Ops RoutineScheduler::kExternalOps{&RoutineScheduler::WakeExternal, &RoutineScheduler::CancelExternal};

bool RoutineHandle::IsRunning() const {
  RoutineScheduler* s = Scheduler();
  return s && s->IsRunning(*this);
}
void RoutineHandle::Stop() {
  if (RoutineScheduler* s = Scheduler()) s->Stop(*this);
}

RoutineScheduler::~RoutineScheduler() {
  EndLife(_life);  // handles kept elsewhere stop reaching it
  // Outside waits end first, so nothing a frame's destruction drops can resume a routine.
  for (auto& s : _slots) {
    EndLife(s.external);
    ++s.gen;
  }
  for (auto& s : _slots)
    if (s.h) std::exchange(s.h, {}).destroy();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  (void)owner;  // the owner keeps the handle and stops the routine; the scheduler keeps no pointer to it
  Routine::Handle h = routine.Release();
  if (!h) return {};
  std::uint32_t slot;
  if (!_free.empty()) {
    slot = _free.back();
    _free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  // A reused slot keeps the flags of its last routine, so they are reset here; gen was already
  // raised by Free.
  Slot& s = _slots[slot];
  s.h = h;
  s.running = false;
  s.stopRequested = false;
  h.promise().scheduler = this;
  h.promise().slot = slot;
  // Copied before the first step, which may start other routines and reallocate _slots, leaving s
  // dangling. If that step also finishes the routine, gen has moved on and the returned handle
  // reads as not running.
  const Ref ref{slot, s.gen};
  Resume(ref);
  return RoutineHandle(this, _life, ref.slot, ref.gen);
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) const {
  const Ref r{h._slot, h._gen};
  return Valid(r) && !_slots[r.slot].stopRequested;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
  const Ref r{h._slot, h._gen};
  if (!Valid(r)) return;
  Slot& s = _slots[r.slot];
  if (s.running) {
    s.stopRequested = true;  // freed as soon as it suspends
    return;
  }
  Free(r.slot);
}

// Raising gen is what cancels queued waits: an entry {slot 3, gen 1} stays in its queue, but fails
// Valid once the slot is at gen 2. The frame is destroyed last, from a local copy, because its
// destructors may call back into the scheduler.
void RoutineScheduler::Free(std::uint32_t slot) {
  Slot& s = _slots[slot];
  Routine::Handle h = s.h;
  s.h = {};
  EndLife(std::exchange(s.external, {}));  // what it awaited no longer resumes it
  s.wakeAgain = false;
  ++s.gen;  // stale queue entries and handles no longer match
  _free.push_back(slot);
  if (h) h.destroy();
}

void RoutineScheduler::Resume(const Ref& r) {
  if (!Valid(r)) return;
  Slot* s = &_slots[r.slot];
  if (s->stopRequested) {
    Free(r.slot);
    return;
  }
  Routine::Handle h = s->h;
  // Loops only when an outside wait completed during its own await_suspend; the coroutine can be
  // resumed again only after h.resume() has returned. A running slot is never freed inside its
  // step, as Stop and CancelExternal just set stopRequested.
  for (;;) {
    s->running = true;
    h.resume();
    s = &_slots[r.slot];  // the slot vector may have grown inside the step
    s->running = false;
    if (h.done() || s->stopRequested) {
      Free(r.slot);
      return;
    }
    if (!s->wakeAgain) return;
    s->wakeAgain = false;
  }
}

Continuation RoutineScheduler::ParkExternal(std::uint32_t slot) {
  Slot& s = _slots[slot];
  EndLife(s.external);
  // Each wait gets a fresh id, so a continuation from an earlier wait cannot wake this one.
  s.external = NewLife();
  return Continuation(&kExternalOps, this, s.external, slot);
}

std::coroutine_handle<> RoutineScheduler::WakeExternal(void* target, LifeId wait, std::uint32_t slot) {
  // The wait id is alive, so the scheduler and the slot still hold that routine.
  auto* self = static_cast<RoutineScheduler*>(target);
  Slot& s = self->_slots[slot];
  EndLife(wait);
  s.external = {};
  if (s.running)
    s.wakeAgain = true;  // completed inside its own await_suspend: resumed once that returns
  else
    self->Resume(Ref{slot, s.gen});
  // The routine has already been resumed or flagged, so the caller gets a handle that does
  // nothing.
  return std::noop_coroutine();
}

void RoutineScheduler::CancelExternal(void* target, LifeId wait, std::uint32_t slot) {
  auto* self = static_cast<RoutineScheduler*>(target);
  Slot& s = self->_slots[slot];
  EndLife(wait);
  s.external = {};
  if (s.running)
    s.stopRequested = true;
  else
    self->Free(slot);
}

void RoutineScheduler::Park(std::uint32_t slot, detail::Wait kind, double seconds) {
  const Ref ref{slot, _slots[slot].gen};
  switch (kind) {
    case detail::Wait::NextFrame:
      _nextFrame.push_back(ref);
      break;
    case detail::Wait::PhysicsStep:
      _physics.push_back(ref);
      break;
    case detail::Wait::EndOfFrame:
      _endOfFrame.push_back(ref);
      break;
    case detail::Wait::ScaledSeconds:
      _scaled.push_back({ref, _scaledTime + seconds, _frame});
      break;
    case detail::Wait::RealSeconds:
      _real.push_back({ref, _realTime + seconds, _frame});
      break;
    case detail::Wait::Until:
      break;  // ParkUntil
  }
}

void RoutineScheduler::ParkUntil(std::uint32_t slot, std::function<bool()> until) {
  _until.push_back({Ref{slot, _slots[slot].gen}, std::move(until), _frame});
}

// Routines that await another step while this batch is resumed land in _physics, so they wait for
// the following step and the list being walked does not change.
const std::vector<RoutineScheduler::Ref>& RoutineScheduler::TakePhysicsWaiters() {
  _physicsBatch.clear();
  _physicsBatch.swap(_physics);
  return _physicsBatch;
}

void RoutineScheduler::ResumeAll(const std::vector<Ref>& refs) {
  for (const Ref& r : refs) Resume(r);
}

void RoutineScheduler::BeginFrame() {
  _nextFrameBatch.clear();
  _nextFrameBatch.swap(_nextFrame);
}

void RoutineScheduler::ResumeTimers(std::vector<Timer>& timers, double now) {
  if (timers.empty()) return;
  std::vector<Ref>& due = _due;
  due.clear();
  std::erase_if(timers, [&](const Timer& t) {
    if (!Valid(t.ref)) return true;
    // A timer never fires in the frame that parked it, even for zero seconds. The tolerance
    // absorbs rounding in summed frame times: with wakeAt 2.5, a clock at 2.4999999999 is due.
    if (t.parkedFrame < _frame && now + 1e-9 >= t.wakeAt) {
      due.push_back(t.ref);
      return true;
    }
    return false;
  });
  // Resuming may park routines on these timers again, never on `due`.
  for (const Ref& r : due) Resume(r);
}

void RoutineScheduler::ResumeFramePhase() {
  std::vector<Ref> batch;
  batch.swap(_nextFrameBatch);
  for (const Ref& r : batch) Resume(r);
  batch.clear();
  _nextFrameBatch.swap(batch);  // keep the capacity

  ResumeTimers(_scaled, _scaledTime);
  ResumeTimers(_real, _realTime);

  if (!_until.empty()) {
    std::vector<Condition>& pending = _untilBatch;
    pending.clear();
    pending.swap(_until);
    for (auto& c : pending) {
      // A stopped routine's condition is dropped without being called, as it may refer to locals
      // destroyed with the frame.
      if (!Valid(c.ref)) continue;
      if (c.parkedFrame < _frame && c.fn()) {
        Resume(c.ref);
      } else {
        _until.push_back(std::move(c));
      }
    }
    pending.clear();
  }
}

void RoutineScheduler::ResumeEndOfFrame() {
  std::vector<Ref>& batch = _endOfFrameBatch;
  batch.clear();
  batch.swap(_endOfFrame);
  for (const Ref& r : batch) Resume(r);
  batch.clear();
}

}  // namespace engine
