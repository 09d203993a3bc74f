/*
 * Plays keyframed clips on an object hierarchy, writing curve values straight into its transforms.
 * Animation keeps its clips in a list and remembers the playing one by index, with -1 for none.
 * Each frame it advances its time by the frame delta, wraps or ends it, and has the clip sample
 * every curve there. Targets are looked up by path at each sample, so no transform pointers are
 * kept between frames.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Takes one name per segment: "Arm/Hand" finds "Arm" under the root, then "Hand" under that. An
// empty path gives the root, and a failed lookup ends the walk with null.
Transform* FindPath(Transform& root, std::string_view path) {
  Transform* t = &root;
  while (!path.empty() && t) {
    const std::size_t slash = path.find('/');
    t = t->Find(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return t;
}

}  // namespace

float AnimationClip::Length() const {
  if (length > 0) return length;
  float end = 0;
  for (const ClipCurve& c : curves) end = std::max(end, c.curve.EndTime());
  return end;
}

void AnimationClip::Sample(Transform& root, float time) const {
  for (const ClipCurve& c : curves) {
    Transform* t = FindPath(root, c.path);
    if (!t) continue;
    const float v = c.curve.Evaluate(time);
    // The properties are numbered in X, Y, Z triples, so the remainder picks the vector component:
    // LocalEulerY is 7, and 7 % 3 is 1. New properties must keep this layout.
    const int axis = static_cast<int>(c.property) % 3;
    switch (c.property) {
      case ClipProperty::LocalPositionX:
      case ClipProperty::LocalPositionY:
      case ClipProperty::LocalPositionZ: {
        glm::vec3 p = t->LocalPosition();
        p[axis] = v;
        t->SetLocalPosition(p);
        break;
      }
      case ClipProperty::LocalScaleX:
      case ClipProperty::LocalScaleY:
      case ClipProperty::LocalScaleZ: {
        glm::vec3 s = t->LocalScale();
        s[axis] = v;
        t->SetLocalScale(s);
        break;
      }
      case ClipProperty::LocalEulerX:
      case ClipProperty::LocalEulerY:
      case ClipProperty::LocalEulerZ: {
        glm::vec3 e = t->LocalEulerAngles();
        e[axis] = v;
        t->SetLocalEulerAngles(e);
        break;
      }
    }
  }
}

bool Animation::Play(std::string_view name) {
  for (std::size_t i = 0; i < _clips.size(); ++i) {
    if (_clips[i].name != name) continue;
    _playing = static_cast<std::int32_t>(i);
    _time = 0;
    _clips[i].Sample(transform(), 0);
    return true;
  }
  Log::Warning("The animation clip '{}' cannot be played on '{}': it has no such clip", name, gameObject().Name());
  return false;
}

void Animation::Stop() {
  _playing = -1;
  _time = 0;
}

bool Animation::IsPlaying(std::string_view name) const {
  return _playing >= 0 && _clips[static_cast<std::size_t>(_playing)].name == name;
}

std::string_view Animation::CurrentClip() const {
  return _playing >= 0 ? std::string_view(_clips[static_cast<std::size_t>(_playing)].name) : std::string_view();
}

void Animation::AddClip(AnimationClip clip) {
  for (AnimationClip& c : _clips)
    if (c.name == clip.name) {
      // Replacing in place keeps every index valid, so a clip that is playing carries on at its
      // current time with the new data.
      c = std::move(clip);
      return;
    }
  _clips.push_back(std::move(clip));
}

const AnimationClip* Animation::GetClip(std::string_view name) const {
  for (const AnimationClip& c : _clips)
    if (c.name == name) return &c;
  return nullptr;
}

void Animation::OnFirstFrame() {
  if (!_playOnStart.empty() && !IsPlaying()) Play(_playOnStart);
}

void Animation::OnAfterFrame() {
  if (_playing < 0) return;
  const AnimationClip& clip = _clips[static_cast<std::size_t>(_playing)];
  const float length = clip.Length();
  _time += time().DeltaTime() * _speed;
  if (clip.loop && length > 0) {
    // With length 2, a time of 2.2 becomes 0.2. At negative speed fmod keeps the sign, so -0.3
    // needs the length added and becomes 1.7.
    _time = std::fmod(_time, length);
    if (_time < 0) _time += length;
    clip.Sample(transform(), _time);
    return;
  }
  if (_time >= length || _time < 0) {
    // The last frame is written exactly before the clip stops.
    clip.Sample(transform(), _time < 0 ? 0 : length);
    Stop();
    return;
  }
  clip.Sample(transform(), _time);
}

}  // namespace engine
