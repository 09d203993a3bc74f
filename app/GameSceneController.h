#pragma once
// Loads the game scene next to the start scene on every enter-game signal (unloading the one
// loaded before) and unloads it on the way back to the main menu, with the loading screen
// shown while a load runs.

#include <string>

#include "app/SceneLoading.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"

namespace TavrinDemo {

namespace Signals::Common {
class EnterGameSignal;
class ToMainMenuSignal;
}  // namespace Signals::Common

class GameSceneController : public engine::Component, public engine::di::Injectable {
 public:
  std::string gameSceneName;

  void Inject(engine::di::Container& container) override;

  void OnGameEnterSignal(const Signals::Common::EnterGameSignal& signal);
  void OnGameExitSignal(const Signals::Common::ToMainMenuSignal& signal);
  // The completion of the game-scene load.
  void OnGameSceneLoaded();

  app::SceneHandle GameScene() const { return _gameScene; }

  static void Describe(engine::TypeBuilder<GameSceneController>& t) {
    t.Field("gameSceneName", &GameSceneController::gameSceneName);
  }

 protected:
  void OnFirstFrame() override;

 private:
  engine::di::SignalBus* _bus = nullptr;
  app::ISceneLoading* _scenes = nullptr;
  app::SceneHandle _gameScene;
};

}  // namespace TavrinDemo
