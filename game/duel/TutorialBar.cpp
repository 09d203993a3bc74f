/*
 * Switches the caption object on and off in answer to two tutorial signals; it subscribes at its
 * first frame, so the bus has to be injected or set before then.
 */
#include "game/duel/TutorialBar.h"

#include "signals/GameSignals.h"

void TutorialBar::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void TutorialBar::OnFirstFrame() {
  if (!_bus) return;
  _bus->Subscribe<TutorialLaserLockSignal>(this, &TutorialBar::ShowCaption);
  _bus->Subscribe<TutorialShootedSignal>(this, &TutorialBar::HideCaption);
}

void TutorialBar::ShowCaption() {
  if (engine::GameObject* caption = _caption.Get()) caption->SetActive(true);
}

void TutorialBar::HideCaption() {
  if (engine::GameObject* caption = _caption.Get()) caption->SetActive(false);
}
