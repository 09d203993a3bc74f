/*
 * Polls the input once a frame and turns the back key, or a move to the background, into closing a
 * screen or into a pause or unpause broadcast. Back and PausePlay both give way to an open modal
 * screen; they differ on closable ones, which Back closes and PausePlay takes as a reason to do
 * nothing.
 */
#include "shell/screens/BackKeyHandler.h"

#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "shell/screens/GameScreen.h"
#include "shell/screens/PauseScreen.h"
#include "shell/screens/ScreenWiring.h"
#include "signals/CommonSignals.h"

namespace TavrinDemo::BasicScreens {

using namespace TavrinDemo::Signals::Common;

void BackKeyHandler::Describe(engine::TypeBuilder<BackKeyHandler>& t) {
  t.Field("gameScreen", &BackKeyHandler::gameScreen)
      .Field("closableScreens", &BackKeyHandler::closableScreens)
      .Field("modalScreens", &BackKeyHandler::modalScreens);
}

void BackKeyHandler::Inject(engine::di::Container& container) { _bus = ResolveBus(container); }

void BackKeyHandler::OnFrame() {
  if (world().input().GetKeyDown(engine::Key::Escape)) Back();
  if (world().input().WentToBackground()) PausePlay();
}

void BackKeyHandler::PausePlay() {
  for (const auto& handle : closableScreens)
    if (const auto* screen = handle.Get(); screen && screen->IsOpened()) return;
  for (const auto& modal : modalScreens)
    if (const auto* screen = modal.Get(); screen && screen->IsOpened()) return;
  if (GameScreen* game = gameScreen.Get(); game && game->IsOpened()) _bus->Broadcast<PauseSignal>();
}

void BackKeyHandler::Back() {
  // Checked first, so that a closable screen open together with a modal one stays as it is.
  for (const auto& modal : modalScreens)
    if (const auto* screen = modal.Get(); screen && screen->IsOpened()) return;
  // Top-most: the highest canvas order; among equals the later in the list.
  Tavrin::UI::CanvasScreen* top = nullptr;
  std::int32_t topOrder = 0;
  for (const auto& handle : closableScreens) {
    Tavrin::UI::CanvasScreen* screen = handle.Get();
    if (!screen || !screen->IsOpened()) continue;
    const std::int32_t order = screen->Canvas() ? screen->Canvas()->sortingOrder : 0;
    // With orders 5, 3, 5 the first screen is taken, the second skipped and the third replaces the
    // first. Testing for no screen yet lets a lone one of order -1 win against the starting 0.
    if (!top || order >= topOrder) {
      top = screen;
      topOrder = order;
    }
  }
  if (top) {
    if (dynamic_cast<PauseScreen*>(top))
      _bus->Broadcast<UnpauseSignal>();
    else
      top->Close();
    // One press does one thing: closing a screen must not also pause the game beneath it.
    return;
  }
  if (GameScreen* game = gameScreen.Get(); game && game->IsOpened()) _bus->Broadcast<PauseSignal>();
}

}  // namespace TavrinDemo::BasicScreens
