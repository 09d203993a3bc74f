#pragma once
// A curve of keyframes evaluated by cubic Hermite segments: each key has a value and the
// slopes (value per second) on its two sides, as animation tools author them.

#include <cstdint>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  // Slopes left and right of the key. An infinite slope holds the previous value (a step).
  float inTangent = 0;
  float outTangent = 0;

  static void Describe(TypeBuilder<Keyframe>& t) {
    t.Field("time", &Keyframe::time)
        .Field("value", &Keyframe::value)
        .Field("inTangent", &Keyframe::inTangent)
        .Field("outTangent", &Keyframe::outTangent);
  }
};

// What a curve does before its first key and after its last.
enum class CurveWrap : std::int32_t { Clamp = 0, Loop = 1, PingPong = 2 };

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Flat tangents at both ends: starts and stops smoothly.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  float Evaluate(float time) const;

  const std::vector<Keyframe>& Keys() const { return _keys; }
  // Keys are kept in time order.
  void SetKeys(std::vector<Keyframe> keys);
  void AddKey(const Keyframe& key);
  std::size_t KeyCount() const { return _keys.size(); }
  float StartTime() const { return _keys.empty() ? 0 : _keys.front().time; }
  float EndTime() const { return _keys.empty() ? 0 : _keys.back().time; }

  CurveWrap PreWrap() const { return _preWrap; }
  CurveWrap PostWrap() const { return _postWrap; }
  void SetPreWrap(CurveWrap w) { _preWrap = w; }
  void SetPostWrap(CurveWrap w) { _postWrap = w; }

  static void Describe(TypeBuilder<AnimationCurve>& t) {
    t.Field("keys", &AnimationCurve::_keys)
        .Field("preWrap", &AnimationCurve::_preWrap)
        .Field("postWrap", &AnimationCurve::_postWrap);
  }

 private:
  static float EvaluateSorted(const std::vector<Keyframe>& keys, float time, CurveWrap pre, CurveWrap post);

  std::vector<Keyframe> _keys;
  CurveWrap _preWrap = CurveWrap::Clamp;
  CurveWrap _postWrap = CurveWrap::Clamp;
};

}  // namespace engine
