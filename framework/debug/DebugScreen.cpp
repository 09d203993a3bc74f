/*
 * Ties a command line, a send button and a log view to the object that executes commands. The
 * button and the field's submit event both end in SendCommand with a string, which logs, executes
 * and then clears the field. Opening and closing go through SetOpenedInternal, which moves
 * keyboard ownership and notes the frame of opening; OnFrame reads that frame before it accepts a
 * closing key.
 */
#include "framework/debug/DebugScreen.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Tavrin::Debug {

void DebugScreen::OnCreate() {
  CanvasScreen::OnCreate();
  if (engine::InputField* field = commandInputField.Get()) {
    field->onSubmit.AddListener(this, &DebugScreen::OnSubmitted);
    field->onValueChanged.AddListener(this, &DebugScreen::OnTyped);
  }
  if (engine::Button* send = sendCommandButton.Get()) {
    using Send = void (DebugScreen::*)();
    // SendCommand is overloaded, so the cast picks the version without parameters, which reads the
    // field.
    send->onClick.AddListener(this, static_cast<Send>(&DebugScreen::SendCommand));
  }
  if (!debugCore) engine::Log::Error("debug screen '{}' has no debug core set: commands cannot run", gameObject().Name());
  if (DebugConsole* console = debugConsole.Get())
    console->Init();
  else
    engine::Log::Error("debug screen '{}' has no debug console set", gameObject().Name());
}

void DebugScreen::OnFirstFrame() {
  if (IsOpened()) {
    // Runs the hook as well as clearing the flag, so that the keyboard and the input field are
    // released too.
    SetOpenedInternal(false);
    SetIsOpened(false);
  }
}

void DebugScreen::SetOpenedInternal(bool value) {
  CanvasScreen::SetOpenedInternal(value);
  if (DebugConsole* console = debugConsole.Get()) console->ScrollConsoleToBottom();
  // Open, the screen takes the keyboard from the game and its command line takes the keys at
  // once; closed, it lets them go.
  world().input().TakeKeys(value);
  // Opened in frame 120, the screen ignores closing keys in 120 and accepts them from 121.
  if (value) _openedInFrame = time().FrameCount();
  if (engine::InputField* field = commandInputField.Get()) {
    if (value)
      field->ActivateInputField();
    else
      field->DeactivateInputField();
  }
}

void DebugScreen::OnFrame() {
  // Escape, or the key that opened it, closes it; not in the frame it opened, whose key that was.
  if (!IsOpened() || time().FrameCount() == _openedInFrame) return;
  const engine::Input& input = world().input();
  if (input.OwnKeyDown(engine::Key::Escape) || input.OwnKeyDown(engine::Key::BackQuote)) Close();
}

void DebugScreen::OnDisable() {
  // SetOpenedInternal is not run here, so an open screen gives the keyboard back itself; otherwise
  // the game would stay without it.
  if (IsOpened()) world().input().TakeKeys(false);
}

void DebugScreen::SendCommand() {
  if (const engine::InputField* field = commandInputField.Get()) SendCommand(field->Text());
}

void DebugScreen::SendCommand(const std::string& command) {
  engine::Log::Info(std::string_view(command));
  if (DebugCore* core = debugCore.get()) core->Execute(command);
  if (engine::InputField* field = commandInputField.Get()) field->SetTextWithoutNotify("");
}

void DebugScreen::OnSubmitted(const std::string& text) {
  SendCommand(text);
  if (engine::InputField* field = commandInputField.Get()) field->ActivateInputField();
}

void DebugScreen::OnTyped(const std::string& text) {
  if (text.find(kToggleCharacter) == std::string::npos) return;
  std::string kept = text;
  // Pasted text can hold several: "a`b`c" becomes "abc". Writing it back without notifying keeps
  // this handler from being called again.
  std::erase(kept, kToggleCharacter);
  if (engine::InputField* field = commandInputField.Get()) field->SetTextWithoutNotify(kept);
}

}  // namespace Tavrin::Debug
