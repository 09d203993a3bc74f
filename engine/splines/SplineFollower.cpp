/*
 * Carries an object along a spline, either by a distance each physics step or straight to a given
 * percent. Both routes meet in Move, which works in hops: each hop runs to its goal or to the
 * nearest junction, places the object, raises the triggers passed and then attaches to the
 * junction's spline. Each attachment bumps a counter, which Move checks after raising a trigger so
 * that it stops once a handler has attached the follower elsewhere. The end report comes last, at
 * most once per attachment.
 */
#include "engine/splines/SplineFollower.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Junctions that lead onto each other could bounce a follower forever within one step.
constexpr int kMaxJunctionHops = 8;
constexpr double kArrivalTolerance = 1e-5;
}  // namespace

void SplineFollower::SetSpline(Spline* spline) {
  if (spline == _spline.Get()) return;
  Attach(spline, 0);
}

void SplineFollower::Attach(Spline* spline, double percent) {
  _spline = spline;
  _percent = std::clamp(percent, 0.0, 1.0);
  _endReported = false;
  // A counter, unlike comparing splines, also shows that a handler left this spline and came back
  // to it.
  ++_attachment;
}

void SplineFollower::SetPercent(double percent, bool fireTriggers, bool handleJunctions) {
  // NaN would slip through the clamp, since ordered comparisons with it are false.
  if (!std::isfinite(percent)) throw std::invalid_argument("SplineFollower::SetPercent: percent must be a finite number");
  if (!_spline) {
    _percent = std::clamp(percent, 0.0, 1.0);
    return;
  }
  Move(false, 0, percent, fireTriggers, handleJunctions);
}

void SplineFollower::OnCreate() {
  // A percent read from data is held to the path like one set in code.
  _percent = std::isfinite(_percent) ? std::clamp(_percent, 0.0, 1.0) : 0.0;
}

void SplineFollower::OnPhysicsStep() {
  if (!_spline) return;
  Move(true, static_cast<double>(_followSpeed) * time().DeltaTime(), 0, true, _followJunctions);
}

void SplineFollower::Move(bool byDistance, double distance, double target, bool fireTriggers, bool handleJunctions) {
  Spline* s = _spline.Get();
  if (!s) return;
  std::uint64_t attachment = _attachment;
  // Hops 0 to 7 may take a junction; the ninth pass ignores them and runs out the remaining
  // travel.
  for (int hop = 0;; ++hop) {
    const double from = _percent;
    const double len = s->Length();
    double to = byDistance ? s->Travel(from, distance) : std::clamp(target, 0.0, 1.0);
    // Float step times leave a run a hair short of its end; within 10 micrometres it has arrived.
    if (byDistance && len > 0) {
      // The end report needs a full 1, hence the snap: on a length of 20, 0.9999998 leaves
      // 0.000004 and counts as arrived.
      if (distance > 0 && (1.0 - to) * len < kArrivalTolerance) to = 1.0;
      if (distance < 0 && to * len < kArrivalTolerance) to = 0.0;
    }
    const bool forward = to >= from;
    // The start is excluded and the goal included, so a junction or trigger at 0.5 is met on
    // arriving there and not again on leaving.
    auto crossed = [&](double p) { return forward ? (p > from && p <= to) : (p < from && p >= to); };

    const SplineJunction* junction = nullptr;
    if (handleJunctions && to != from && hop < kMaxJunctionHops) {
      for (const SplineJunction& j : s->Junctions()) {
        if (!j.target || !crossed(j.percent)) continue;
        if (!junction || std::abs(j.percent - from) < std::abs(junction->percent - from)) junction = &j;
      }
    }
    // Copied out now, because a trigger handler may change the junction list before these are
    // used.
    const double stop = junction ? static_cast<double>(junction->percent) : to;
    Handle<Spline> next = junction ? junction->target : Handle<Spline>();
    const double nextPercent = junction ? static_cast<double>(junction->targetPercent) : 0.0;

    _percent = stop;
    Place();

    if (fireTriggers && stop != from) {
      // Copied: a handler may edit the spline's triggers while they are raised.
      std::vector<SplineTrigger> passed;
      const bool fwd = stop >= from;
      for (const SplineTrigger& t : s->Triggers()) {
        const double p = t.percent;
        if (fwd ? (p > from && p <= stop) : (p < from && p >= stop)) passed.push_back(t);
      }
      std::stable_sort(passed.begin(), passed.end(), [fwd](const SplineTrigger& a, const SplineTrigger& b) {
        return fwd ? a.percent < b.percent : a.percent > b.percent;
      });
      Handle<Spline> hs(s);
      for (const SplineTrigger& t : passed) {
        TriggerPassed.Invoke(t);
        if (_attachment != attachment) return;  // a handler moved the follower elsewhere
        if (Spline* sp = hs.Get()) sp->TriggerPassed.Invoke(*this, t);
        if (_attachment != attachment) return;
      }
    }

    if (!junction) break;
    // Signed, so it holds both ways: with length 10, going from 0.2 to a junction at 0.5 uses 3 of
    // a distance of 5 and leaves 2.
    if (byDistance) distance -= (stop - from) * len;
    Attach(next.Get(), nextPercent);
    attachment = _attachment;
    s = next.Get();
    if (!s) return;
    if (!byDistance) {
      Place();  // a placement ends where the junction leads
      break;
    }
  }
  // A silent SetPercent to 1 skips this; a later physics step that still finds the follower there
  // reports the end.
  if (byDistance || fireTriggers) ReportEndIfReached(attachment);
}

void SplineFollower::Place() {
  Spline* s = _spline.Get();
  if (!s || s->PointCount() == 0) return;
  transform().SetPosition(s->EvaluatePosition(_percent));
  if (_faceDirection) {
    glm::vec3 dir = s->EvaluateDirection(_percent);
    if (_followSpeed < 0) dir = -dir;
    if (glm::length(dir) > 0) transform().SetRotation(LookRotation(dir));
  }
}

void SplineFollower::ReportEndIfReached(std::uint64_t attachment) {
  if (_attachment != attachment || _endReported || _percent < 1.0) return;
  Handle<Spline> s = _spline;
  if (!s) return;
  // Set before the events, so a handler that calls SetPercent(1, true) does not report the end
  // again.
  _endReported = true;
  EndReached.Invoke();
  if (Spline* sp = s.Get()) sp->EndReached.Invoke(*this);
}

void RegisterSplineComponents() {
  TypeRegistry::Instance().Register<Spline>("Spline");
  TypeRegistry::Instance().Register<SplineFollower>("SplineFollower");
}

}  // namespace engine
