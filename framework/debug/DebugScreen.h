#pragma once
// The testers' debug screen: the log mirror above a command line. A command sent (the send
// button, or Return in the input field) shows in the log as typed and runs through the
// debug core; the field is then cleared for the next one and keeps the focus. The screen
// starts closed; a control configured in the scene opens it. While open it takes the
// keyboard from the game; Escape or the back-quote key closes it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "framework/debug/DebugConsole.h"
#include "framework/debug/DebugCore.h"
#include "framework/ui/CanvasScreen.h"

namespace Tavrin::Debug {

class DebugScreen : public Tavrin::UI::CanvasScreen {
 public:
  // The key that toggles the console never types into its command line.
  static constexpr char kToggleCharacter = '`';

  std::shared_ptr<DebugCore> debugCore;
  engine::Handle<engine::InputField> commandInputField;
  engine::Handle<engine::Button> sendCommandButton;
  engine::Handle<DebugConsole> debugConsole;

  // Sends the input field's text.
  void SendCommand();
  void SendCommand(const std::string& command);

  static void Describe(engine::TypeBuilder<DebugScreen>& t) {
    t.Base<Tavrin::UI::CanvasScreen>()
        .Field("debugCore", &DebugScreen::debugCore)
        .Field("commandInputField", &DebugScreen::commandInputField)
        .Field("sendCommandButton", &DebugScreen::sendCommandButton)
        .Field("debugConsole", &DebugScreen::debugConsole);
  }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void SetOpenedInternal(bool value) override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void OnSubmitted(const std::string& text);
  void OnTyped(const std::string& text);

  std::uint64_t _openedInFrame = 0;
};

}  // namespace Tavrin::Debug
