/*
 * Turns a click on the button of its own object into a level start signal on the shared bus.
 * Creation finds the button and the first frame attaches the listener; without a button nothing is
 * attached.
 */
#include "game/inventory/PlayButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Selectable.h"
#include "signals/GameSignals.h"

void PlayButton::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void PlayButton::OnCreate() {
  _button = GetComponent<engine::Button>();
  if (!_button) engine::Log::Error("play button '{}' has no button on its object", gameObject().Name());
}

void PlayButton::OnFirstFrame() {
  if (engine::Button* button = _button.Get()) button->onClick.AddListener(this, &PlayButton::OnClick);
}

void PlayButton::OnClick() { _bus->Broadcast<LevelStartSignal>(); }
