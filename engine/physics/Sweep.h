#pragma once
// Swept-sphere tests for small fast bodies: where a sphere moving from `from` by `delta` first
// touches a sphere, a capsule or a box. Paths that start touching report nothing: the caller
// tests the start for overlap first. Private to the physics module.

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace engine::sweep {

struct Hit {
  bool hit = false;
  float t = 0;          // fraction of delta
  glm::vec3 point{0};   // on the target's surface
  glm::vec3 normal{0};  // from the target toward the sphere
};

namespace detail {

// Earliest t in [0, 1] at which the moving point enters the ball (c, r); -1 if never.
inline float PointVsBall(const glm::vec3& o, const glm::vec3& d, const glm::vec3& c, float r) {
  const glm::vec3 m = o - c;
  const float cc = glm::dot(m, m) - r * r;
  const float a = glm::dot(d, d);
  const float b = glm::dot(m, d);
  if (cc <= 0 || a <= 0 || b >= 0) return -1;
  const float disc = b * b - a * cc;
  if (disc < 0) return -1;
  const float t = (-b - std::sqrt(disc)) / a;
  return t >= 0 && t <= 1 ? t : -1;
}

// Earliest t at which the moving point enters the capsule (a, b, r), the start being outside.
inline float PointVsCapsule(const glm::vec3& o, const glm::vec3& d, const glm::vec3& a, const glm::vec3& b, float r) {
  float best = -1;
  auto take = [&](float t) {
    if (t >= 0 && (best < 0 || t < best)) best = t;
  };
  const glm::vec3 ba = b - a, oa = o - a;
  const float baba = glm::dot(ba, ba), bard = glm::dot(ba, d), baoa = glm::dot(ba, oa);
  const float rdrd = glm::dot(d, d), rdoa = glm::dot(d, oa), oaoa = glm::dot(oa, oa);
  if (baba > 0) {
    const float qa = baba * rdrd - bard * bard;
    if (qa > 1e-9f * baba * rdrd) {
      const float qb = baba * rdoa - baoa * bard;
      const float qc = baba * oaoa - baoa * baoa - r * r * baba;
      const float h = qb * qb - qa * qc;
      if (h >= 0) {
        const float t = (-qb - std::sqrt(h)) / qa;
        const float y = baoa + t * bard;
        if (t >= 0 && t <= 1 && y >= 0 && y <= baba) take(t);
      }
    }
  }
  take(PointVsBall(o, d, a, r));
  take(PointVsBall(o, d, b, r));
  return best;
}

inline glm::vec3 ClosestOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float s = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return a + ab * s;
}

// Entry t in [0, 1] of a moving point into the box |x_i| <= e_i; -1 if none.
inline float PointVsAabb(const glm::vec3& o, const glm::vec3& d, const glm::vec3& e) {
  float t0 = -1e30f, t1 = 1e30f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(o[i]) > e[i]) return -1;
      continue;
    }
    float ta = (-e[i] - o[i]) / d[i], tb = (e[i] - o[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return -1;
  }
  return t0 >= 0 && t0 <= 1 ? t0 : -1;
}

inline glm::vec3 SafeNormal(const glm::vec3& v, const glm::vec3& fallback) {
  const float l = glm::length(v);
  return l > 1e-7f ? v / l : fallback;
}

}  // namespace detail

inline Hit SphereVsSphere(const glm::vec3& from, const glm::vec3& delta, float r, const glm::vec3& c, float radius) {
  Hit h;
  const float t = detail::PointVsBall(from, delta, c, r + radius);
  if (t < 0) return h;
  const glm::vec3 at = from + delta * t;
  h.hit = true;
  h.t = t;
  h.normal = detail::SafeNormal(at - c, -glm::normalize(delta));
  h.point = c + h.normal * radius;
  return h;
}

inline Hit SphereVsCapsule(const glm::vec3& from, const glm::vec3& delta, float r, const glm::vec3& a, const glm::vec3& b,
                           float radius) {
  Hit h;
  const float rr = r + radius;
  const glm::vec3 start = detail::ClosestOnSegment(from, a, b);
  if (glm::dot(from - start, from - start) <= rr * rr) return h;
  const float t = detail::PointVsCapsule(from, delta, a, b, rr);
  if (t < 0) return h;
  const glm::vec3 at = from + delta * t;
  const glm::vec3 p = detail::ClosestOnSegment(at, a, b);
  h.hit = true;
  h.t = t;
  h.normal = detail::SafeNormal(at - p, -glm::normalize(delta));
  h.point = p + h.normal * radius;
  return h;
}

// A box at `center` whose local axes are the columns of `rot`, with half extents `half`.
inline Hit SphereVsBox(const glm::vec3& from, const glm::vec3& delta, float r, const glm::vec3& center, const glm::mat3& rot,
                       const glm::vec3& half) {
  Hit h;
  const glm::mat3 inv = glm::transpose(rot);
  const glm::vec3 o = inv * (from - center), d = inv * delta;
  const glm::vec3 q0 = glm::clamp(o, -half, half);
  if (glm::dot(o - q0, o - q0) <= r * r) return h;
  // The box grown by r is the union of three slabs grown along one axis each and the twelve
  // edges as capsules of radius r.
  float best = -1;
  auto take = [&](float t) {
    if (t >= 0 && (best < 0 || t < best)) best = t;
  };
  for (int i = 0; i < 3; ++i) {
    glm::vec3 e = half;
    e[i] += r;
    take(detail::PointVsAabb(o, d, e));
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    for (int sj = -1; sj <= 1; sj += 2)
      for (int sk = -1; sk <= 1; sk += 2) {
        glm::vec3 a(0), b(0);
        a[axis] = -half[axis];
        b[axis] = half[axis];
        a[j] = b[j] = static_cast<float>(sj) * half[j];
        a[k] = b[k] = static_cast<float>(sk) * half[k];
        take(detail::PointVsCapsule(o, d, a, b, r));
      }
  }
  if (best < 0) return h;
  const glm::vec3 at = o + d * best;
  const glm::vec3 q = glm::clamp(at, -half, half);
  h.hit = true;
  h.t = best;
  h.normal = rot * detail::SafeNormal(at - q, -glm::normalize(d));
  h.point = center + rot * q;
  return h;
}

}  // namespace engine::sweep
