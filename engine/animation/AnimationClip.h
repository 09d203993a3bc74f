#pragma once
// Keyframed clips that move, turn and scale an object and its children, and the component
// that plays them by name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class Transform;

enum class ClipProperty : std::int32_t {
  LocalPositionX = 0,
  LocalPositionY = 1,
  LocalPositionZ = 2,
  LocalScaleX = 3,
  LocalScaleY = 4,
  LocalScaleZ = 5,
  LocalEulerX = 6,
  LocalEulerY = 7,
  LocalEulerZ = 8,
};

struct ClipCurve {
  // Names of children from the playing object down, separated by '/'; empty: the object itself.
  std::string path;
  ClipProperty property = ClipProperty::LocalPositionX;
  AnimationCurve curve;

  static void Describe(TypeBuilder<ClipCurve>& t) {
    t.Field("path", &ClipCurve::path).Field("property", &ClipCurve::property).Field("curve", &ClipCurve::curve);
  }
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds; 0: up to the last key of any curve
  bool loop = false;
  std::vector<ClipCurve> curves;

  float Length() const;
  // Writes the clip's values at `time` onto `root` and the children its curves name.
  // Curves whose path names no child are skipped.
  void Sample(Transform& root, float time) const;

  static void Describe(TypeBuilder<AnimationClip>& t) {
    t.Field("name", &AnimationClip::name)
        .Field("length", &AnimationClip::length)
        .Field("loop", &AnimationClip::loop)
        .Field("curves", &AnimationClip::curves);
  }
};

// Plays one clip at a time by name, in scaled time, after the frame's updates.
class Animation : public Component {
 public:
  // Starts `name` from its beginning and applies its first frame at once. Returns false
  // (with a warning in the log) when the component has no clip of that name.
  bool Play(std::string_view name);
  void Stop();
  bool IsPlaying() const { return _playing >= 0; }
  bool IsPlaying(std::string_view name) const;
  // The clip playing, or empty.
  std::string_view CurrentClip() const;
  float Time() const { return _time; }

  void AddClip(AnimationClip clip);
  const AnimationClip* GetClip(std::string_view name) const;
  const std::vector<AnimationClip>& Clips() const { return _clips; }
  float Speed() const { return _speed; }
  void SetSpeed(float speed) { _speed = speed; }

  static void Describe(TypeBuilder<Animation>& t) {
    t.Field("_clips", &Animation::_clips).Field("_playOnStart", &Animation::_playOnStart).Field("_speed", &Animation::_speed);
  }

 protected:
  void OnFirstFrame() override;
  void OnAfterFrame() override;

 private:
  std::vector<AnimationClip> _clips;
  std::string _playOnStart;  // a clip to start before the first frame, or empty
  float _speed = 1;
  std::int32_t _playing = -1;
  float _time = 0;
};

}  // namespace engine
