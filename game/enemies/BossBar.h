#pragma once
// The boss's health bar on the game screen: its name over a slider of the hit points left.
// It opens when a boss fight starts and closes when a level is loaded or play is entered.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class Boss;
class BossFightStartedSignal;

class BossBar : public engine::Component, public engine::di::Injectable {
 public:
  static constexpr const char* kHittedLine = "Hitted, _currentBoss.CurrentHP is {0}, percentage is {1}";

  Boss* CurrentBoss() const { return _currentBoss.Get(); }
  engine::Slider* Slider() const { return slider.Get(); }

  // A second fight's signal is ignored while a boss is shown.
  void Activate(const BossFightStartedSignal& signal);
  void Deactivate();

  void Inject(engine::di::Container& container) override;

  // Scene wiring (editor data), and the bus where no container injects one.
  void SetBus(engine::di::SignalBus* bus) { _bus = bus; }
  void SetParts(engine::TextLabel* caption, engine::GameObject* bar, engine::Slider* hpSlider, engine::GameObject* background);

  static void Describe(engine::TypeBuilder<BossBar>& t) {
    t.Field("_bossNameCaption", &BossBar::_bossNameCaption)
        .Field("_HPbar", &BossBar::_hpBar)
        .Field("slider", &BossBar::slider)
        .Field("_bossBackground", &BossBar::_bossBackground);
  }

 protected:
  void OnFirstFrame() override;

 private:
  void BossHitHandler(bool headshot);
  void Show(bool shown);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<engine::TextLabel> _bossNameCaption;
  engine::Handle<engine::GameObject> _hpBar;
  engine::Handle<engine::Slider> slider;
  engine::Handle<engine::GameObject> _bossBackground;
  engine::Handle<Boss> _currentBoss;
};
