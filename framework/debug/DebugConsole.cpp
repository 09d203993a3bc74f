/*
 * Mirrors engine log lines into a scrolling list of text objects. Init replays the recent log and
 * then subscribes LogToConsole, which builds one line at a time. A line that cannot be placed yet,
 * because the layout is missing or another line is being added, waits in _queuedMessages until
 * OnFrame hands it back to LogToConsole. Filtered lines are hidden but stay in _messages, so a
 * toggle change can show them again.
 */
#include "framework/debug/DebugConsole.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/ui/GetComponentLazyExtension.h"
#include "framework/ui/ScrollRectExtensions.h"

namespace Tavrin::Debug {

using engine::LogType;

engine::Canvas* DebugConsole::Canvas() const {
  return Tavrin::Utility::GetComponentLazyExtension::GetComponentLazy(*this, _canvas);
}

void DebugConsole::Init() {
  // A second run would replay the recent lines again.
  if (_initialized) return;
  _initialized = true;
  // Said once here: the console cannot report its own faults line by line.
  if (!consoleLayoutGroup || !consoleTextExampleMessage || !consoleScrollRect)
    engine::Log::Error("debug console '{}' lacks its line container, line template or scroll view; lines wait until it has them",
                       gameObject().Name());
  if (engine::Button* b = consoleScrollToBottomButton.Get()) b->onClick.AddListener(this, &DebugConsole::ScrollConsoleToBottom);
  for (const auto* toggle : {&normalToggle, &warningToggle, &errorToggle})
    if (engine::Toggle* t = toggle->Get()) t->onValueChanged.AddListener(this, &DebugConsole::OnLogToggleChanged);
  if (ErrorViewUIController* view = errorView.Get()) view->Close();
  // The lines written before the console existed (the start's) come first, as far as it keeps.
  const std::vector<engine::Log::Line> earlier = engine::Log::Recent();
  // With 80 earlier lines and a limit of 50, the loop below starts at index 30 and replays the
  // newest 50.
  const std::size_t keep = std::min(earlier.size(), static_cast<std::size_t>(std::max(maxMessagesCount, 0)));
  for (std::size_t i = earlier.size() - keep; i < earlier.size(); ++i)
    LogToConsole(earlier[i].text, earlier[i].stackTrace, earlier[i].type);
  using Receive = void (DebugConsole::*)(const std::string&, const std::string&, LogType);
  // The cast picks the three-argument overload, as LogToConsole has two.
  engine::Log::MessageReceived().Subscribe(this, static_cast<Receive>(&DebugConsole::LogToConsole));
}

void DebugConsole::ScrollConsoleToBottom() {
  if (engine::ScrollRect* scroll = consoleScrollRect.Get()) Tavrin::Utility::ScrollRectExtensions::ScrollToBottom(*scroll);
}

bool DebugConsole::IsOn(const engine::Handle<engine::Toggle>& toggle) {
  const engine::Toggle* t = toggle.Get();
  return !t || t->IsOn();  // a filter the layout lacks filters nothing out
}

void DebugConsole::OnLogToggleChanged(bool) {
  // The new value is not needed: each line reads the toggles again, and its type decides which one
  // counts.
  for (const MessageLine& m : _messages) ManageMessageVisibility(m);
}

void DebugConsole::ManageMessageVisibility(const MessageLine& message) {
  engine::TextLabel* line = message.line.Get();
  if (!line) return;
  const LogType t = message.type;
  const bool shown = (IsOn(normalToggle) && t == LogType::Log) || (IsOn(warningToggle) && t == LogType::Warning) ||
                     (IsOn(errorToggle) && (t == LogType::Error || t == LogType::Assert || t == LogType::Exception));
  // A hidden line still counts towards the limit.
  line->gameObject().SetActive(shown);
}

void DebugConsole::LogToConsole(const QueuedMessage& message) { LogToConsole(message.message, message.stackTrace, message.type); }

void DebugConsole::LogToConsole(const std::string& message, const std::string& stackTrace, LogType type) {
  const std::size_t limit = Limit();
  if (limit == 0) return;
  engine::VerticalLayoutGroup* container = consoleLayoutGroup.Get();
  const engine::TextLabel* example = consoleTextExampleMessage.Get();
  // _logging is set when the work below logs something itself; queueing that line keeps this
  // method from re-entering while _messages is being changed.
  if (!container || !example || _logging) {
    _queuedMessages.push_back({message, stackTrace, type});
    // Only the newest lines could ever be shown.
    while (_queuedMessages.size() > limit) _queuedMessages.pop_front();
    return;
  }
  // Clears the flag on every way out, an exception included; left set, it would send all later
  // lines to the queue.
  struct Adding {
    bool& flag;
    explicit Adding(bool& f) : flag(f) { flag = true; }
    ~Adding() { flag = false; }
  } adding(_logging);
  engine::ScrollRect* scroll = consoleScrollRect.Get();
  // Read before lines are removed or added, since either can move the position.
  const float p = scroll ? scroll->VerticalNormalizedPosition() : 0;

  // At the limit the oldest line goes; hidden at once, so this frame's layout has it no more.
  while (_messages.size() >= limit) {
    if (engine::TextLabel* oldest = _messages.front().line.Get()) {
      oldest->gameObject().SetActive(false);
      world().Destroy(oldest->gameObject());
    }
    // Erased even when its label is already gone, so the loop ends. If the limit drops from 50 to
    // 30, 21 lines go and the new one makes 30.
    _messages.erase(_messages.begin());
  }

  engine::GameObject& copy = world().Instantiate(example->gameObject(), container->transform());
  engine::TextLabel* line = copy.GetComponent<engine::TextLabel>();
  line->SetText(message);
  switch (type) {
    case LogType::Warning:
    case LogType::Assert:
      line->SetColor(kWarningColor);
      break;
    case LogType::Error:
    case LogType::Exception:
      line->SetColor(kErrorColor);
      break;
    case LogType::Log:
      line->SetColor(kLogColor);
      break;
  }
  const MessageLine entry{type, engine::Handle<engine::TextLabel>(line)};
  _messages.push_back(entry);
  ManageMessageVisibility(entry);

  // A position of 0.01 follows the new line; at 0.5 the reader has scrolled up and is left there.
  if (scroll && p < kBottomThreshold) ScrollConsoleToBottom();

  if (engine::Button* button = copy.GetComponent<engine::Button>()) {
    // The texts are captured by value because the tap comes long after this call's references have
    // ended.
    button->onClick.AddListener(
        [view = errorView, message, stackTrace] {
          if (ErrorViewUIController* v = view.Get()) v->Open(message, stackTrace);
        },
        &copy);
  }
}

void DebugConsole::OnFrame() {
  // An empty frame makes no list (a deque allocates even when empty).
  if (!consoleLayoutGroup || !consoleTextExampleMessage || _queuedMessages.empty()) return;
  std::deque<QueuedMessage> queued;
  // Swapped out first because LogToConsole may push to _queuedMessages during the loop; such lines
  // wait for the next frame.
  queued.swap(_queuedMessages);
  for (const QueuedMessage& m : queued) LogToConsole(m);
}

}  // namespace Tavrin::Debug
