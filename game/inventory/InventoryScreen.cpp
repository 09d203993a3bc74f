/*
 * Opens on the level-loaded signal and closes on the level-start signal. The play button only
 * broadcasts the start, so the screen closes through its own subscription.
 */
#include "game/inventory/InventoryScreen.h"

#include "signals/GameSignals.h"

void InventoryScreen::Inject(engine::di::Container& container) { _bus = &container.Resolve<engine::di::SignalBus>(); }

void InventoryScreen::OnCreate() {
  CanvasScreen::OnCreate();
  // Inject must have run by now, as the bus is used unchecked.
  _bus->Subscribe<LevelLoadedSignal>(this, &InventoryScreen::Open);
  _bus->Subscribe<LevelStartSignal>(this, &InventoryScreen::Close);
  if (engine::Button* play = _playButton.Get()) play->onClick.AddListener(this, &InventoryScreen::OnPlayClick);
}

void InventoryScreen::OnPlayClick() { _bus->Broadcast<LevelStartSignal>(); }
