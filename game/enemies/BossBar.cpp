/*
 * Follows one boss at a time and shows its remaining share of hit points on a slider. Bus signals
 * drive it: the start of a fight subscribes BossHitHandler to that boss's Hitted event, while a
 * loaded level or an entered game unsubscribes it and hides the parts. The handle _currentBoss
 * links these steps, and as long as it holds a boss, further fight signals are dropped.
 */
#include "game/enemies/BossBar.h"

#include <fmt/format.h>

#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"
#include "engine/core/Log.h"
#include "game/enemies/Boss.h"

void BossBar::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void BossBar::SetParts(engine::TextLabel* caption, engine::GameObject* bar, engine::Slider* hpSlider,
                       engine::GameObject* background) {
  _bossNameCaption = caption;
  _hpBar = bar;
  slider = hpSlider;
  _bossBackground = background;
}

void BossBar::OnFirstFrame() {
  if (!_bus) return;
  _bus->Subscribe<LevelLoadedSignal>(this, &BossBar::Deactivate);
  _bus->Subscribe<TavrinDemo::Signals::Common::EnterGameSignal>(this, &BossBar::Deactivate);
  _bus->Subscribe<BossFightStartedSignal>(this, &BossBar::Activate);
}

void BossBar::Show(bool shown) {
  if (engine::TextLabel* caption = _bossNameCaption.Get()) caption->gameObject().SetActive(shown);
  if (engine::GameObject* background = _bossBackground.Get()) background->SetActive(shown);
  if (engine::GameObject* bar = _hpBar.Get()) bar->SetActive(shown);
}

void BossBar::Activate(const BossFightStartedSignal& signal) {
  if (_currentBoss) return;
  Boss* boss = signal.Boss();
  if (!boss) return;
  _currentBoss = boss;
  boss->Hitted.Subscribe(this, &BossBar::BossHitHandler);
  // The bar opens full without reading the boss's hit points; the first hit sets the real share.
  if (engine::Slider* s = slider.Get()) s->SetValue(1);
  if (engine::TextLabel* caption = _bossNameCaption.Get()) caption->SetText(boss->BossName());
  Show(true);
}

void BossBar::Deactivate() {
  // Unsubscribe while the handle still leads to the boss. Left subscribed, the same boss would
  // call the handler twice per hit after its next Activate.
  if (Boss* boss = _currentBoss.Get()) boss->Hitted.Unsubscribe(this, &BossBar::BossHitHandler);
  _currentBoss = nullptr;
  Show(false);
}

void BossBar::BossHitHandler(bool) {
  Boss* boss = _currentBoss.Get();
  if (!boss) return;
  // The hit is already deducted; a boss with no hit points to lose reads as empty.
  const float value = boss->MaxHP() != 0 ? static_cast<float>(boss->CurrentHP()) / static_cast<float>(boss->MaxHP()) : 0.0f;
  // The casts above keep the fraction: 1 of 3 hit points gives about 0.33, where integer division
  // would give 0.
  if (engine::Slider* s = slider.Get()) s->SetValue(value);
  engine::Log::Info(std::string_view(fmt::format(fmt::runtime(kHittedLine), boss->CurrentHP(), value)));
}
