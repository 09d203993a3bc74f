#include "engine/splines/Spline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Transform.h"

namespace engine {

namespace {

// Five-point Gauss-Legendre on [-1, 1]: exact for polynomials up to degree 9, and the speed
// of a cubic is smooth enough that sixteen such intervals per segment reach float precision.
constexpr double kNodes[5] = {0.0, -0.5384693101056831, 0.5384693101056831, -0.9061798459386640, 0.9061798459386640};
constexpr double kWeights[5] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665, 0.2369268850561891, 0.2369268850561891};

double KnotInterval(const glm::dvec3& a, const glm::dvec3& b) {
  // Centripetal parameterisation (alpha 0.5): no cusps or loops between close points.
  return std::max(std::sqrt(glm::length(b - a)), 1e-6);
}

}  // namespace

double Spline::Segment::LengthBetween(double u0, double u1) const {
  const double half = 0.5 * (u1 - u0), mid = 0.5 * (u0 + u1);
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += kWeights[i] * glm::length(Derivative(mid + half * kNodes[i]));
  return sum * half;
}

void Spline::SetPoints(const std::vector<glm::vec3>& localPoints) {
  _points.clear();
  for (const glm::vec3& p : localPoints) _points.push_back({p, {}});
  _cacheValid = false;
}

void Spline::AddPoint(const glm::vec3& localPosition, GameObject* follow) {
  _points.push_back({localPosition, Handle<GameObject>(follow)});
  _cacheValid = false;
}

void Spline::SetPointPosition(std::size_t index, const glm::vec3& localPosition) {
  _points.at(index).position = localPosition;
  _cacheValid = false;
}

void Spline::SetPointFollow(std::size_t index, GameObject* object) {
  _points.at(index).follow = object;
  _cacheValid = false;
}

glm::vec3 Spline::WorldPoint(std::size_t index) const {
  const SplinePoint& p = _points.at(index);
  if (GameObject* f = p.follow.Get()) return f->transform().Position();
  return transform().TransformPoint(p.position);
}

void Spline::AddTrigger(float percent, std::string name) {
  if (!std::isfinite(percent)) throw std::invalid_argument("spline trigger percent must be a finite number");
  _triggers.push_back({std::clamp(percent, 0.0f, 1.0f), std::move(name)});
}

void Spline::AddJunction(float percent, Spline& target, float targetPercent) {
  if (!std::isfinite(percent) || !std::isfinite(targetPercent))
    throw std::invalid_argument("spline junction percents must be finite numbers");
  _junctions.push_back({std::clamp(percent, 0.0f, 1.0f), Handle<Spline>(&target), std::clamp(targetPercent, 0.0f, 1.0f)});
}

void Spline::Refresh() const {
  // World points change when a point, a followed object or the spline's own object moves;
  // comparing them is cheaper than rebuilding the length table every query.
  const std::size_t n = _points.size();
  bool same = _cacheValid && _cachedWorld.size() == n;
  std::vector<glm::dvec3>& world = _scratch;
  world.resize(n);
  const glm::mat4 toWorld = transform().LocalToWorldMatrix();
  for (std::size_t i = 0; i < n; ++i) {
    const GameObject* f = _points[i].follow.Get();
    world[i] = glm::dvec3(f ? f->transform().Position() : glm::vec3(toWorld * glm::vec4(_points[i].position, 1.0f)));
    if (same && world[i] != _cachedWorld[i]) same = false;
  }
  if (same) return;
  std::swap(_cachedWorld, world);
  _cacheValid = true;

  _segments.clear();
  _table.assign(1, 0.0);
  _length = 0;
  if (n < 2) return;
  const auto& P = _cachedWorld;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const glm::dvec3 p1 = P[i], p2 = P[i + 1];
    // Phantom end points continue the first and last segments straight on.
    const glm::dvec3 p0 = i > 0 ? P[i - 1] : 2.0 * p1 - p2;
    const glm::dvec3 p3 = i + 2 < n ? P[i + 2] : 2.0 * p2 - p1;
    Segment s{};
    if (p1 == p2) {
      s.d = p1;  // a repeated point: a segment without length
    } else {
      const double t01 = KnotInterval(p0, p1), t12 = KnotInterval(p1, p2), t23 = KnotInterval(p2, p3);
      const glm::dvec3 m1 = t12 * ((p1 - p0) / t01 - (p2 - p0) / (t01 + t12) + (p2 - p1) / t12);
      const glm::dvec3 m2 = t12 * ((p2 - p1) / t12 - (p3 - p1) / (t12 + t23) + (p3 - p2) / t23);
      s.a = 2.0 * p1 - 2.0 * p2 + m1 + m2;
      s.b = -3.0 * p1 + 3.0 * p2 - 2.0 * m1 - m2;
      s.c = m1;
      s.d = p1;
    }
    _segments.push_back(s);
    for (int k = 0; k < kSamplesPerSegment; ++k) {
      const double u0 = static_cast<double>(k) / kSamplesPerSegment, u1 = static_cast<double>(k + 1) / kSamplesPerSegment;
      _length += s.LengthBetween(u0, u1);
      _table.push_back(_length);
    }
  }
}

double Spline::Length() const {
  Refresh();
  return _length;
}

double Spline::ParameterAtDistance(double distance) const {
  if (_segments.empty() || _length <= 0) return 0;
  const double s = std::clamp(distance, 0.0, _length);
  if (s >= _length) return static_cast<double>(_segments.size());
  // The sample interval holding s; repeated points give empty intervals, which upper_bound skips.
  const auto it = std::upper_bound(_table.begin(), _table.end(), s);
  std::size_t j = static_cast<std::size_t>(std::distance(_table.begin(), it));
  j = j == 0 ? 0 : j - 1;
  j = std::min(j, _table.size() - 2);
  const std::size_t seg = j / kSamplesPerSegment;
  const double lo0 = static_cast<double>(j % kSamplesPerSegment) / kSamplesPerSegment;
  const double hi0 = lo0 + 1.0 / kSamplesPerSegment;
  const double rest = s - _table[j];
  const double span = _table[j + 1] - _table[j];
  const Segment& sg = _segments[seg];
  double lo = lo0, hi = hi0;
  double u = span > 0 ? lo0 + (hi0 - lo0) * (rest / span) : lo0;
  // Newton on the arc length inside the interval, kept inside a shrinking bracket.
  for (int iter = 0; iter < 12; ++iter) {
    const double f = sg.LengthBetween(lo0, u) - rest;
    if (std::abs(f) <= 1e-12 * std::max(1.0, _length)) break;
    if (f > 0)
      hi = u;
    else
      lo = u;
    const double speed = glm::length(sg.Derivative(u));
    double next = speed > 1e-12 ? u - f / speed : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    u = next;
  }
  return static_cast<double>(seg) + u;
}

glm::vec3 Spline::EvaluateAtParameter(double u) const {
  Refresh();
  return AtParameter(u);
}

glm::vec3 Spline::AtParameter(double u) const {
  if (_points.empty()) return transform().Position();
  if (_segments.empty()) return glm::vec3(_cachedWorld[0]);
  u = std::clamp(u, 0.0, static_cast<double>(_segments.size()));
  std::size_t i = std::min(static_cast<std::size_t>(u), _segments.size() - 1);
  return glm::vec3(_segments[i].At(u - static_cast<double>(i)));
}

double Spline::PercentAtDistance(double distance) const {
  const double len = Length();
  return len > 0 ? std::clamp(distance / len, 0.0, 1.0) : 0.0;
}

double Spline::Travel(double percent, double distance) const {
  const double len = Length();
  // A path without length (a bridge between two points that meet) is crossed by any motion;
  // holding a follower on it would never let it arrive.
  if (len <= 0) return distance > 0 ? 1.0 : distance < 0 ? 0.0 : std::clamp(percent, 0.0, 1.0);
  return std::clamp((std::clamp(percent, 0.0, 1.0) * len + distance) / len, 0.0, 1.0);
}

glm::vec3 Spline::EvaluatePosition(double percent) const {
  const double len = Length();
  return AtParameter(ParameterAtDistance(std::clamp(percent, 0.0, 1.0) * len));
}

glm::vec3 Spline::EvaluateDirection(double percent) const {
  const double len = Length();
  if (_segments.empty() || len <= 0) return glm::vec3(0);
  const double u = ParameterAtDistance(std::clamp(percent, 0.0, 1.0) * len);
  std::size_t i = std::min(static_cast<std::size_t>(u), _segments.size() - 1);
  glm::dvec3 d = _segments[i].Derivative(u - static_cast<double>(i));
  if (glm::length(d) < 1e-12) {
    // A stop on a repeated point: take the chord of the nearest segment with length.
    for (const Segment& s : _segments)
      if (glm::length(s.At(1) - s.At(0)) > 0) {
        d = s.At(1) - s.At(0);
        break;
      }
  }
  const double l = glm::length(d);
  return l > 0 ? glm::vec3(d / l) : glm::vec3(0);
}

}  // namespace engine
