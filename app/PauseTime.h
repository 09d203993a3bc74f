#pragma once
// Stops the game's time while the pause screen is up: the pause signal freezes it, unpause
// and the way to the main menu bring back the scale from before the pause. A scale set while
// paused (a headshot's slow motion ending on its real-time clock) becomes the one to bring
// back, and time stays stopped. A level load ends a pause left up.

#include "engine/core/Component.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class PauseTime : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  bool Holding() const { return _holding; }

 protected:
  void OnCreate() override;
  void OnFrame() override;

 private:
  void Hold();
  void Release();
  void OnLevelLoaded();

  engine::di::SignalBus* _bus = nullptr;
  bool _holding = false;
  float _timeScale = 1;  // the scale from before the pause
};
