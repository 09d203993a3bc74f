#pragma once
// A track whose spline the runner's follower runs along, from percent 0 to percent 1.

#include "engine/core/Routine.h"
#include "engine/splines/Spline.h"
#include "engine/splines/SplineFollower.h"
#include "game/movement/Track.h"

class SplineTrack : public Track {
 public:
  // Both start a routine owned by the track whose first step runs inside the call.
  void Attach(Player& player) override;
  void Disattach(Player& player) override;

  // Raised when the runner's follower reaches the end of this track's spline (once per
  // attachment, through the spline's end notification).
  void TrackEndHandler() { RaiseTrackEndEvent(); }

  engine::Spline* GetSpline() const { return _spline.Get(); }
  void SetSpline(engine::Spline* spline);

  static void Describe(engine::TypeBuilder<SplineTrack>& t) { t.Base<Track>().Field("_spline", &SplineTrack::_spline); }

 protected:
  void OnCreate() override;

 private:
  engine::Routine AttachRoutine(engine::Handle<engine::SplineFollower> follower);
  engine::Routine DisattachRoutine(engine::Handle<engine::SplineFollower> follower);
  void OnSplineEnd(engine::SplineFollower& follower);

  engine::Handle<engine::Spline> _spline;
  engine::Handle<engine::Spline> _listenedSpline;
};
