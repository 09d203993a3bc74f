#pragma once
// Moves its object along an assigned spline at a follow speed in world units per second,
// once per physics step while the component is enabled.
//
// Assigning a spline is an attachment: the follower starts it at percent 0 and reports the
// end of the path once, the first time it stands at percent 1 during a physics step (or is
// put there by SetPercent with trigger firing on). Trigger points passed on the way are
// raised on the follower and on the spline, in the order they are passed.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/splines/Spline.h"

namespace engine {

class SplineFollower : public Component {
 public:
  Spline* GetSpline() const { return _spline.Get(); }
  // Null clears. Assigning the spline already held changes nothing.
  void SetSpline(Spline* spline);

  float FollowSpeed() const { return _followSpeed; }
  // Negative speeds run backward; the follower stops at either end.
  void SetFollowSpeed(float speed) { _followSpeed = speed; }

  double Percent() const { return _percent; }
  // Puts the follower at `percent` (clamped to [0, 1]) and its object on the path at once.
  // fireTriggers: trigger points between the old and the new percent are raised (and the end
  // of the path is reported when the new percent is 1). handleJunctions: a junction passed on
  // the way moves the follower onto the junction's spline.
  void SetPercent(double percent, bool fireTriggers = false, bool handleJunctions = false);

  // Whether the object turns to face along the path (default true).
  bool FaceDirection() const { return _faceDirection; }
  void SetFaceDirection(bool face) { _faceDirection = face; }
  // Whether the follower's own motion takes junctions (default true).
  bool FollowJunctions() const { return _followJunctions; }
  void SetFollowJunctions(bool follow) { _followJunctions = follow; }

  // True once the end of the current attachment has been reported.
  bool EndReported() const { return _endReported; }

  Event<> EndReached;
  Event<const SplineTrigger&> TriggerPassed;

  static void Describe(TypeBuilder<SplineFollower>& t) {
    t.Field("_spline", &SplineFollower::_spline)
        .Field("_followSpeed", &SplineFollower::_followSpeed)
        .Field("_percent", &SplineFollower::_percent)
        .Field("_faceDirection", &SplineFollower::_faceDirection)
        .Field("_followJunctions", &SplineFollower::_followJunctions);
  }

 protected:
  void OnCreate() override;
  void OnPhysicsStep() override;

 private:
  // Moves from the current percent by `distance` along the path (or straight to `target`
  // when `distance` is unused), with trigger and junction handling. Stops early when a
  // handler re-attaches the follower.
  void Move(bool byDistance, double distance, double target, bool fireTriggers, bool handleJunctions);
  void Place();
  void ReportEndIfReached(std::uint64_t attachment);
  void Attach(Spline* spline, double percent);

  Handle<Spline> _spline;
  float _followSpeed = 0;
  double _percent = 0;
  bool _faceDirection = true;
  bool _followJunctions = true;
  bool _endReported = false;
  std::uint64_t _attachment = 0;
};

// Registers the spline components for copying and loading.
void RegisterSplineComponents();

}  // namespace engine
