#pragma once
// The controls around a run until the game's screens are in: the play button shows while a
// level waits to be started, and after a win or a loss one button goes on to the next level
// or restarts this one.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"

namespace engine {
class Button;
class TextLabel;
}  // namespace engine

class PlayFlowPanel : public engine::Component, public engine::di::Injectable {
 public:
  void Inject(engine::di::Container& container) override;
  void ContinueClick();

  static void Describe(engine::TypeBuilder<PlayFlowPanel>& t);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;

 private:
  void LevelLoaded();
  void LevelStarted();
  void Won();
  void Lost();
  void ShowContinue(const std::string& caption);
  static void Show(const engine::Handle<engine::GameObject>& o, bool shown);

  engine::di::SignalBus* _bus = nullptr;
  engine::Handle<engine::GameObject> _playButton;
  engine::Handle<engine::Button> _continueButton;
  engine::Handle<engine::TextLabel> _continueCaption;
  std::string _nextText = "NEXT";
  std::string _retryText = "RETRY";
  bool _lost = false;
};
