/*
 * Puts a runner's spline follower on this track's spline, or takes it off, through routines.
 * Attaching sets the spline, waits one physics step, then enables the follower, moves it to
 * percent 0 and raises the start event. The spline's own end notification becomes the track's end
 * event.
 */
#include "game/movement/SplineTrack.h"

#include "game/movement/Player.h"

void SplineTrack::OnCreate() {
  Track::OnCreate();
  SetSpline(_spline.Get());
}

void SplineTrack::SetSpline(engine::Spline* spline) {
  // The old subscription is found through _listenedSpline because OnCreate passes in _spline
  // itself; setting the same spline twice therefore leaves one subscription.
  if (engine::Spline* old = _listenedSpline.Get()) old->EndReached.Unsubscribe(this, &SplineTrack::OnSplineEnd);
  _spline = spline;
  _listenedSpline = spline;
  if (spline) spline->EndReached.Subscribe(this, &SplineTrack::OnSplineEnd);
}

void SplineTrack::OnSplineEnd(engine::SplineFollower&) { TrackEndHandler(); }

void SplineTrack::Attach(Player& player) { StartRoutine(AttachRoutine(player.Follower())); }

void SplineTrack::Disattach(Player& player) { StartRoutine(DisattachRoutine(player.Follower())); }

engine::Routine SplineTrack::AttachRoutine(engine::Handle<engine::SplineFollower> follower) {
  // The follower keeps its enabled state for this step: a detach just before leaves it off.
  if (engine::SplineFollower* f = follower.Get()) f->SetSpline(_spline.Get());
  co_await engine::NextPhysicsStep();
  // Looked up again because the follower may have been destroyed during the wait; then no start
  // event is raised.
  engine::SplineFollower* f = follower.Get();
  if (!f) co_return;
  f->SetEnabled(true);
  f->SetPercent(0, false, false);
  RaiseTrackStartEvent();
}

engine::Routine SplineTrack::DisattachRoutine(engine::Handle<engine::SplineFollower> follower) {
  if (engine::SplineFollower* f = follower.Get()) {
    f->SetEnabled(false);
    f->SetSpline(nullptr);
  }
  co_await engine::NextPhysicsStep();
}
