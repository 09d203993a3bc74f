/*
 * Swaps an additively loaded scene in answer to signals. Inject fetches the bus and the scene
 * loader, and OnFirstFrame subscribes through that bus, so injection has to come first. _gameScene
 * carries the result of one load to the unload that a later enter or exit signal asks for.
 */
#include "app/GameSceneController.h"

#include "signals/CommonSignals.h"

namespace TavrinDemo {

using Signals::Common::EnterGameSignal;
using Signals::Common::LoadingScreenSignal;
using Signals::Common::ToMainMenuSignal;

void GameSceneController::Inject(engine::di::Container& container) {
  _bus = &container.Resolve<engine::di::SignalBus>();
  _scenes = &container.Resolve<app::ISceneLoading>();
}

void GameSceneController::OnFirstFrame() {
  _bus->Subscribe<EnterGameSignal>(this, &GameSceneController::OnGameEnterSignal);
  _bus->Subscribe<ToMainMenuSignal>(this, &GameSceneController::OnGameExitSignal);
}

void GameSceneController::OnGameEnterSignal(const EnterGameSignal&) {
  _bus->Broadcast(LoadingScreenSignal(true));
  // On the first entry no load has completed and the handle is still the default one, so the check
  // skips the unload.
  if (_scenes->IsValid(_gameScene)) _scenes->UnloadSceneAsync(_gameScene);
  // The controller may be gone (its scene unloaded) by the time the load completes.
  engine::Handle<GameSceneController> self(this);
  _scenes->LoadSceneAdditiveAsync(gameSceneName, [self] {
    if (GameSceneController* c = self.Get()) c->OnGameSceneLoaded();
  });
}

void GameSceneController::OnGameSceneLoaded() {
  // The completion callback brings no handle, so the scene is looked up by the name it was loaded
  // with.
  _gameScene = _scenes->GetSceneByName(gameSceneName);
  _scenes->SetActiveScene(_gameScene);
  _bus->Broadcast(LoadingScreenSignal(false));
}

void GameSceneController::OnGameExitSignal(const ToMainMenuSignal&) {
  if (_scenes->IsValid(_gameScene)) _scenes->UnloadSceneAsync(_gameScene);
}

}  // namespace TavrinDemo
