#pragma once
// A trigger volume that switches the camera to the vertical view around its anchor, or back
// to the following view when it has none.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "game/camera/VerticalCameraAnchor.h"

class CameraSwitchingTrigger : public engine::Component {
 public:
  VerticalCameraAnchor* Anchor() const { return _anchor.Get(); }
  void SetAnchor(VerticalCameraAnchor* anchor) { _anchor = anchor; }
  // Back on for a new run: the runner switches the trigger off when it enters.
  void ResetOnLevelStart();

  static void Describe(engine::TypeBuilder<CameraSwitchingTrigger>& t) { t.Field("_anchor", &CameraSwitchingTrigger::_anchor); }

 private:
  engine::Handle<VerticalCameraAnchor> _anchor;
};
