#pragma once
// Stops the game's time while the pause screen is up: the pause signal freezes it, unpause
// and the way to the main menu bring back the game's pace (a headshot's slow motion only while
// it still lasts). A scale set by someone else while paused is taken back to zero at once. A
// level load ends a pause left up.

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
  float _timeScale = 1;  // the scale from before the pause; zero when time was held already
};
