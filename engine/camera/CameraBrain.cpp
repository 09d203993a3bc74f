/*
 * Each step first moves the listed virtual cameras, then picks the live one, starts or advances a
 * blend, and writes the resulting pose to this object's transform. Poses are read straight from
 * the virtual cameras' transforms, so they must be updated before the choice and the blend. The
 * pose without shake stays in `_written`, from which an interrupted blend continues.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>

#include "engine/core/MathUtil.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
bool Usable(const VirtualCamera* c) { return c && c->IsActiveAndEnabled(); }
float EaseInOut(float t) { return t * t * (3 - 2 * t); }
}  // namespace

CameraBrain::Pose CameraBrain::PoseOf(const VirtualCamera& c) { return {c.transform().Position(), c.transform().Rotation()}; }

VirtualCamera* CameraBrain::ChooseLive() const {
  // A matching instruction with an unusable camera does not end the search: later matches are
  // tried, then priority decides.
  if (const Animator* a = _animator.Get()) {
    const std::string_view state = a->CurrentStateName(_layer);
    if (!state.empty())
      for (const Instruction& i : _instructions)
        if (i.state == state && Usable(i.camera.Get())) return i.camera.Get();
  }
  VirtualCamera* best = nullptr;
  for (const Instruction& i : _instructions) {
    VirtualCamera* c = i.camera.Get();
    if (Usable(c) && (!best || c->Priority() > best->Priority())) best = c;
  }
  return best;
}

CameraBrain::Pose CameraBrain::CurrentPose(const VirtualCamera& live) const {
  const Pose to = PoseOf(live);
  if (!_blending) return to;
  const VirtualCamera* fromCamera = _blendFrom.Get();
  const Pose from = Usable(fromCamera) ? PoseOf(*fromCamera) : _blendFromPose;
  // At 0.125 s of a 0.5 s blend the ratio 0.25 eases to 0.15625, so the old pose still dominates.
  const float t = EaseInOut(std::clamp(_blendDuration > 0 ? _blendTime / _blendDuration : 1.0f, 0.0f, 1.0f));
  return {glm::mix(from.position, to.position, t), Slerp(from.rotation, to.rotation, t)};
}

void CameraBrain::UpdateBrain(float dt) {
  // Each virtual camera once, also those on standby, so that a camera going live is settled.
  std::vector<VirtualCamera*>& updated = _updated;  // kept from frame to frame
  updated.clear();
  for (const Instruction& i : _instructions) {
    VirtualCamera* c = i.camera.Get();
    // Several states may name one camera; a second update would advance its damping by `dt` twice.
    if (!Usable(c) || std::find(updated.begin(), updated.end(), c) != updated.end()) continue;
    c->UpdateCamera(dt);
    updated.push_back(c);
  }

  VirtualCamera* next = ChooseLive();
  VirtualCamera* live = _live.Get();
  if (next != live) {
    if (live && next && _defaultBlend > 0) {
      // A blend interrupted by another change starts from where it had got to.
      if (_blending) {
        _blendFromPose = _written;
        _blendFrom = nullptr;
      } else {
        _blendFrom = live;
        // Stored at once, so the blend has a start even if the old camera is already disabled.
        _blendFromPose = PoseOf(*live);
      }
      _blending = true;
      // The frame of the change does not count its `dt`: it shows the starting pose exactly.
      _blendTime = 0;
      _blendDuration = _defaultBlend;
    } else {
      _blending = false;
    }
    _live = next;
    live = next;
  } else if (_blending) {
    _blendTime += dt;
    // The camera blended from may have gone: finish from its last pose.
    if (const VirtualCamera* from = _blendFrom.Get(); Usable(from))
      _blendFromPose = PoseOf(*from);
    else
      _blendFrom = nullptr;
    if (_blendTime >= _blendDuration) _blending = false;
  }
  // With no live camera the object stays where it was last placed.
  if (!live) return;
  _written = CurrentPose(*live);
  transform().SetPositionAndRotation(_written.position + _written.rotation * _shakeOffset, _written.rotation * _shakeRotation);
}

void CameraBrain::OnAfterFrame() { UpdateBrain(_ignoreTimeScale ? time().UnscaledDeltaTime() : time().DeltaTime()); }

}  // namespace engine
