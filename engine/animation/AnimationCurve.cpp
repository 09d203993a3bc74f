/*
 * Builds keyframe curves and evaluates them at a time. Evaluation first brings the time into the
 * key range by the wrap modes, then finds the two keys around it and blends their values and
 * slopes with a cubic Hermite polynomial. SetKeys and AddKey keep the keys sorted, which the
 * binary search relies on.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
bool Earlier(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }
}  // namespace

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Two keys at the same time would divide by zero, so the slope falls back to 0.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  std::stable_sort(keys.begin(), keys.end(), Earlier);
  _keys = std::move(keys);
}

// Inserts after keys of equal time, the same order the stable sort in SetKeys gives.
void AnimationCurve::AddKey(const Keyframe& key) { _keys.insert(std::upper_bound(_keys.begin(), _keys.end(), key, Earlier), key); }

float AnimationCurve::Evaluate(float time) const {
  // Keys read from data may come in any order; a sorted copy keeps the result right.
  if (!std::is_sorted(_keys.begin(), _keys.end(), Earlier)) {
    std::vector<Keyframe> sorted = _keys;
    std::stable_sort(sorted.begin(), sorted.end(), Earlier);
    return EvaluateSorted(sorted, time, _preWrap, _postWrap);
  }
  return EvaluateSorted(_keys, time, _preWrap, _postWrap);
}

float AnimationCurve::EvaluateSorted(const std::vector<Keyframe>& keys, float time, CurveWrap pre, CurveWrap post) {
  if (keys.empty()) return 0;
  if (keys.size() == 1 || !std::isfinite(time)) return keys.front().value;
  const float start = keys.front().time, end = keys.back().time, span = end - start;
  // With all keys at one time there is no range to wrap in, and fmod by a zero span would give
  // NaN.
  if (span <= 0) return keys.front().value;

  auto wrap = [&](CurveWrap mode, float t) {
    switch (mode) {
      case CurveWrap::Loop: {
        float r = std::fmod(t - start, span);
        if (r < 0) r += span;
        return start + r;
      }
      case CurveWrap::PingPong: {
        // One period runs there and back. For keys from 0 to 2, time 3 gives r = 3, past the span,
        // and folds back to 4 - 3 = 1.
        float r = std::fmod(t - start, 2 * span);
        if (r < 0) r += 2 * span;
        return start + (r <= span ? r : 2 * span - r);
      }
      case CurveWrap::Clamp:
      default:
        return std::clamp(t, start, end);
    }
  };
  if (time < start) time = wrap(pre, time);
  if (time > end) time = wrap(post, time);

  // Finds the first key strictly later than the time, so where two keys share a time the segment
  // starts at the second one and the value jumps there.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  if (it == keys.end()) return keys.back().value;
  if (it == keys.begin()) return keys.front().value;
  const Keyframe& k0 = *(it - 1);
  const Keyframe& k1 = *it;
  const float dt = k1.time - k0.time;
  if (dt <= 0) return k1.value;
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  const float s = (time - k0.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  // Slopes are per second while s runs from 0 to 1, hence the factor dt below. Linear(0, 0, 2, 4)
  // at time 1 gives 0.5 + 2 - 0.5 = 2.
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine
