#pragma once
// The debug console's detail view of one log line: its whole text and its stack trace, each
// with a button that copies it to the system clipboard. Shown through the canvas on its own
// object.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace Tavrin::Debug {

class ErrorViewUIController : public engine::Component {
 public:
  engine::Handle<engine::TextLabel> errorMessageText;
  engine::Handle<engine::TextLabel> stackTraceText;
  engine::Handle<engine::Button> copyMessageButton;
  engine::Handle<engine::Button> copyStackTraceButton;

  // Looked up on first use and cached.
  engine::Canvas* Canvas() const;

  void Open(const std::string& text, const std::string& stackTrace);
  void Close();
  void CopyMessage();
  void CopyStackTrace();

  static void Describe(engine::TypeBuilder<ErrorViewUIController>& t) {
    t.Field("errorMessageText", &ErrorViewUIController::errorMessageText)
        .Field("stackTraceText", &ErrorViewUIController::stackTraceText)
        .Field("copyMessageButton", &ErrorViewUIController::copyMessageButton)
        .Field("copyStackTraceButton", &ErrorViewUIController::copyStackTraceButton);
  }

 protected:
  void OnCreate() override;

 private:
  static void Copy(const engine::Handle<engine::TextLabel>& text);
  mutable engine::Handle<engine::Canvas> _canvas;
};

}  // namespace Tavrin::Debug
