#pragma once
// The tutorial's caption that asks for the tap: shown when the laser locks on the enemy,
// hidden at the shot.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

class TutorialBar : public engine::Component, public engine::di::Injectable {
 public:
  void ShowCaption();
  void HideCaption();

  void Inject(engine::di::Container& container) override;
  // Scene wiring (editor data), and the bus where no container injects one.
  void SetBus(engine::di::SignalBus* bus) { _bus = bus; }
  void SetCaption(engine::GameObject* caption) { _caption = caption; }

  static void Describe(engine::TypeBuilder<TutorialBar>& t) { t.Field("_caption", &TutorialBar::_caption); }

 protected:
  void OnFirstFrame() override;

 private:
  engine::Handle<engine::GameObject> _caption;
  engine::di::SignalBus* _bus = nullptr;
};
