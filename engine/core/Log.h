#pragma once
// The engine log. Every line goes to the console (spdlog) and to the listeners of
// MessageReceived, which get the text, a stack trace where one is known, and the type.
// Error, assert and exception lines written without a stack trace get the writer's own
// stack from the installed source (engine/platform's StackTrace). MessageReceived is raised
// on the main loop only: a line written on another thread reaches the console at once and
// the listeners at the start of the next frame.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Event.h"

namespace engine {

enum class LogType : std::int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Log {
 public:
  static void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

  static void Info(std::string_view text) { Write(LogType::Log, text); }
  static void Warning(std::string_view text) { Write(LogType::Warning, text); }
  static void Error(std::string_view text) { Write(LogType::Error, text); }
  static void Assert(std::string_view text) { Write(LogType::Assert, text); }
  static void Exception(const std::exception& e);

  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) {
    Info(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) {
    Warning(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    Error(std::string_view(fmt::format(f, std::forward<A>(a)...)));
  }

  // text, stack trace, type
  static Event<const std::string&, const std::string&, LogType>& MessageReceived();

  // The latest lines raised on MessageReceived (at most kRecentLines, oldest first), so that a
  // listener that comes late (the debug console of a scene) can show the log from the start.
  struct Line {
    std::string text, stackTrace;
    LogType type = LogType::Log;
  };
  static constexpr std::size_t kRecentLines = 200;
  static std::vector<Line> Recent();
  static void ClearRecent();
  // Raises MessageReceived for the lines other threads wrote, oldest first; the world calls
  // it at the start of every frame. The calling thread counts as the main loop from now on.
  static void DeliverQueued();

  // Where error, assert and exception lines get their stack trace; null for none.
  using StackTraceSource = std::string (*)();
  static void SetStackTraceSource(StackTraceSource source);
  // The calling thread's stack from the installed source; empty without one.
  static std::string CurrentStackTrace();

  // Console output on or off (tests keep the console quiet unless asked).
  static void SetConsoleEnabled(bool enabled);
  static bool ConsoleEnabled();

 private:
  static void Deliver(const std::string& text, const std::string& stackTrace, LogType type);
};

}  // namespace engine
