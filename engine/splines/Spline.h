#pragma once
// A path through control points: a centripetal Catmull-Rom curve that passes through every
// point, measured by arc length so that a percent means a fraction of the length and a
// follow speed in world units per second is exact.
//
// Points are local to the spline's object. A point may follow another object instead: it then
// sits at that object's world position, wherever it moves (the character's transition track
// bridges two tracks this way). Trigger points and junctions sit at percents of the length.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

class Spline;
class SplineFollower;

struct SplinePoint {
  glm::vec3 position{0, 0, 0};  // local to the spline's object
  Handle<GameObject> follow;    // when set, the point is this object's world position

  static void Describe(TypeBuilder<SplinePoint>& t) {
    t.Field("position", &SplinePoint::position).Field("follow", &SplinePoint::follow);
  }
};

// Raised on the follower and on the spline when a follower passes it.
struct SplineTrigger {
  float percent = 0;
  std::string name;

  static void Describe(TypeBuilder<SplineTrigger>& t) {
    t.Field("percent", &SplineTrigger::percent).Field("name", &SplineTrigger::name);
  }
};

// Passing `percent` (with junction handling on) moves a follower onto `target` at `targetPercent`.
struct SplineJunction {
  float percent = 0;
  Handle<Spline> target;
  float targetPercent = 0;

  static void Describe(TypeBuilder<SplineJunction>& t) {
    t.Field("percent", &SplineJunction::percent)
        .Field("target", &SplineJunction::target)
        .Field("targetPercent", &SplineJunction::targetPercent);
  }
};

class Spline : public Component {
 public:
  // --- Control points ---------------------------------------------------------------
  std::size_t PointCount() const { return _points.size(); }
  const std::vector<SplinePoint>& Points() const { return _points; }
  void SetPoints(const std::vector<glm::vec3>& localPoints);
  void AddPoint(const glm::vec3& localPosition, GameObject* follow = nullptr);
  void SetPointPosition(std::size_t index, const glm::vec3& localPosition);
  // A point that follows `object` (null: back to its own local position).
  void SetPointFollow(std::size_t index, GameObject* object);
  glm::vec3 WorldPoint(std::size_t index) const;

  // --- Evaluation by arc length (percent in [0, 1], clamped) -----------------------
  double Length() const;
  glm::vec3 EvaluatePosition(double percent) const;
  // Unit tangent in the direction of increasing percent (zero for a path without length).
  glm::vec3 EvaluateDirection(double percent) const;
  glm::vec3 PositionAtDistance(double distance) const { return EvaluatePosition(PercentAtDistance(distance)); }
  double PercentAtDistance(double distance) const;
  // The percent reached after travelling `distance` (negative: backward) from `percent`.
  double Travel(double percent, double distance) const;

  // The curve by its raw parameter: u in [0, SegmentCount()], segment i between points i and i+1.
  std::size_t SegmentCount() const { return _points.size() < 2 ? 0 : _points.size() - 1; }
  glm::vec3 EvaluateAtParameter(double u) const;

  // --- Triggers and junctions --------------------------------------------------------
  const std::vector<SplineTrigger>& Triggers() const { return _triggers; }
  void AddTrigger(float percent, std::string name);
  void ClearTriggers() { _triggers.clear(); }
  const std::vector<SplineJunction>& Junctions() const { return _junctions; }
  void AddJunction(float percent, Spline& target, float targetPercent);
  void ClearJunctions() { _junctions.clear(); }

  // A follower attached to this spline arrived at its end (once per attachment).
  Event<SplineFollower&> EndReached;
  Event<SplineFollower&, const SplineTrigger&> TriggerPassed;

  static void Describe(TypeBuilder<Spline>& t) {
    t.Field("_points", &Spline::_points).Field("_triggers", &Spline::_triggers).Field("_junctions", &Spline::_junctions);
  }

 private:
  struct Segment {
    glm::dvec3 a, b, c, d;  // p(u) = ((a u + b) u + c) u + d, u in [0, 1]
    glm::dvec3 At(double u) const { return ((a * u + b) * u + c) * u + d; }
    glm::dvec3 Derivative(double u) const { return (3.0 * a * u + 2.0 * b) * u + c; }
    double LengthBetween(double u0, double u1) const;
  };
  static constexpr int kSamplesPerSegment = 16;

  // Rebuilds the curve and its length table when a point (or the spline's object) moved.
  void Refresh() const;
  // These two expect Refresh() to have run.
  // Global parameter u for an arc-length distance in [0, Length()].
  double ParameterAtDistance(double distance) const;
  glm::vec3 AtParameter(double u) const;

  std::vector<SplinePoint> _points;
  std::vector<SplineTrigger> _triggers;
  std::vector<SplineJunction> _junctions;

  mutable std::vector<glm::dvec3> _cachedWorld, _scratch;
  mutable bool _cacheValid = false;
  mutable std::vector<Segment> _segments;
  // _table[j]: length from the start to the global parameter u = j / kSamplesPerSegment.
  mutable std::vector<double> _table;
  mutable double _length = 0;
};

}  // namespace engine
