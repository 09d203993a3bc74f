#pragma once
// The debug screen's log mirror: every line the engine logs from Init() on, as a line of
// text coloured by its type (errors and exceptions red, warnings and asserts yellow, the rest
// white), at most maxMessagesCount of them, the oldest going first. Three toggles filter the
// lines by severity (asserts count as errors there); tapping a line opens the detail view
// with its text and stack trace. The view follows new lines only while it is at its bottom.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "framework/debug/ErrorViewUIController.h"

namespace Tavrin::Debug {

class DebugConsole : public engine::Component {
 public:
  struct QueuedMessage {
    std::string message;
    std::string stackTrace;
    engine::LogType type = engine::LogType::Log;
  };
  struct MessageLine {
    engine::LogType type = engine::LogType::Log;
    engine::Handle<engine::TextLabel> line;
  };

  static constexpr glm::vec4 kWarningColor{1, 0.92156863f, 0.015686275f, 1};
  static constexpr glm::vec4 kErrorColor{1, 0, 0, 1};
  static constexpr glm::vec4 kLogColor{1, 1, 1, 1};
  // Below this normalised position the view counts as at its bottom.
  static constexpr float kBottomThreshold = 0.02f;

  // The most lines kept; 0 turns capture off (a negative value counts as 0).
  std::int32_t maxMessagesCount = 50;
  engine::Handle<engine::ScrollRect> consoleScrollRect;
  engine::Handle<engine::VerticalLayoutGroup> consoleLayoutGroup;
  // The template of one line: its object also carries a button.
  engine::Handle<engine::TextLabel> consoleTextExampleMessage;
  engine::Handle<engine::Button> consoleScrollToBottomButton;
  engine::Handle<engine::Toggle> normalToggle;
  engine::Handle<engine::Toggle> warningToggle;
  engine::Handle<engine::Toggle> errorToggle;
  engine::Handle<ErrorViewUIController> errorView;

  // Wires the buttons and toggles, closes the detail view and starts mirroring the log.
  // Called once, by the debug screen.
  void Init();
  void ScrollConsoleToBottom();
  void OnLogToggleChanged(bool value);
  void ManageMessageVisibility(const MessageLine& message);
  void LogToConsole(const std::string& message, const std::string& stackTrace, engine::LogType type);
  void LogToConsole(const QueuedMessage& message);

  engine::Canvas* Canvas() const;
  const std::vector<MessageLine>& Messages() const { return _messages; }
  std::size_t QueuedCount() const { return _queuedMessages.size(); }

  static void Describe(engine::TypeBuilder<DebugConsole>& t) {
    t.Field("maxMessagesCount", &DebugConsole::maxMessagesCount)
        .Field("consoleScrollRect", &DebugConsole::consoleScrollRect)
        .Field("consoleLayoutGroup", &DebugConsole::consoleLayoutGroup)
        .Field("consoleTextExampleMessage", &DebugConsole::consoleTextExampleMessage)
        .Field("consoleScrollToBottomButton", &DebugConsole::consoleScrollToBottomButton)
        .Field("normalToggle", &DebugConsole::normalToggle)
        .Field("warningToggle", &DebugConsole::warningToggle)
        .Field("errorToggle", &DebugConsole::errorToggle)
        .Field("errorView", &DebugConsole::errorView);
  }

 protected:
  void OnEnable() override { ScrollConsoleToBottom(); }
  void OnFrame() override;

 private:
  std::size_t Limit() const { return maxMessagesCount > 0 ? static_cast<std::size_t>(maxMessagesCount) : 0; }
  static bool IsOn(const engine::Handle<engine::Toggle>& toggle);

  mutable engine::Handle<engine::Canvas> _canvas;
  std::deque<QueuedMessage> _queuedMessages;
  std::vector<MessageLine> _messages;
  bool _initialized = false;
  bool _logging = false;  // a line being added: lines logged meanwhile wait for the next frame
};

}  // namespace Tavrin::Debug
