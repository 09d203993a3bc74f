/*
 * Shows and hides two buttons in answer to signals on the bus, and broadcasts the signal that
 * carries the game on when the continue button is clicked. A loaded level brings up play and hides
 * continue, a started level hides play, and a win or a loss swaps play for continue with its own
 * caption. The last result stays in _lost, which picks the call source sent on the click. Inject
 * must run before OnCreate, since the subscriptions go through the bus pointer it sets.
 */
#include "app/PlayFlowPanel.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "signals/CommonSignals.h"
#include "signals/GameSignals.h"

using namespace TavrinDemo::Signals::Common;

void PlayFlowPanel::Describe(engine::TypeBuilder<PlayFlowPanel>& t) {
  t.Field("_playButton", &PlayFlowPanel::_playButton)
      .Field("_continueButton", &PlayFlowPanel::_continueButton)
      .Field("_continueCaption", &PlayFlowPanel::_continueCaption)
      .Field("_nextText", &PlayFlowPanel::_nextText)
      .Field("_retryText", &PlayFlowPanel::_retryText);
}

void PlayFlowPanel::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void PlayFlowPanel::OnCreate() {
  _bus->Subscribe<LevelLoadedSignal>(this, &PlayFlowPanel::LevelLoaded);
  _bus->Subscribe<LevelStartSignal>(this, &PlayFlowPanel::LevelStarted);
  _bus->Subscribe<WinSignal>(this, &PlayFlowPanel::Won);
  _bus->Subscribe<LostSignal>(this, &PlayFlowPanel::Lost);
  // Nothing to press before the first level is in.
  Show(_playButton, false);
  if (engine::Button* b = _continueButton.Get()) Show(&b->gameObject(), false);
}

void PlayFlowPanel::OnFirstFrame() {
  if (engine::Button* b = _continueButton.Get()) b->onClick.AddListener(this, &PlayFlowPanel::ContinueClick);
}

void PlayFlowPanel::Show(const engine::Handle<engine::GameObject>& o, bool shown) {
  // An empty handle is skipped, so a panel with only some of its controls wired still runs.
  if (engine::GameObject* g = o.Get()) g->SetActive(shown);
}

void PlayFlowPanel::LevelLoaded() {
  if (engine::Button* b = _continueButton.Get()) Show(&b->gameObject(), false);
  Show(_playButton, true);
}

void PlayFlowPanel::LevelStarted() { Show(_playButton, false); }

void PlayFlowPanel::Won() {
  // Must be cleared here, or a win after an earlier loss would still send Restart on the click.
  _lost = false;
  ShowContinue(_nextText);
}

void PlayFlowPanel::Lost() {
  _lost = true;
  ShowContinue(_retryText);
}

void PlayFlowPanel::ShowContinue(const std::string& caption) {
  Show(_playButton, false);
  if (engine::TextLabel* label = _continueCaption.Get()) label->SetText(caption);
  if (engine::Button* b = _continueButton.Get()) Show(&b->gameObject(), true);
}

void PlayFlowPanel::ContinueClick() {
  if (engine::Button* b = _continueButton.Get()) Show(&b->gameObject(), false);
  // As the win screen's next button and the lost screen's restart button say it.
  _bus->Broadcast(EnterGameSignal(_lost ? CallSource::Restart : CallSource::Default));
}
