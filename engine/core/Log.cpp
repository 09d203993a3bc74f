#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

struct LogState {
  Event<const std::string&, const std::string&, LogType> received;
  std::shared_ptr<spdlog::logger> console;
  bool consoleEnabled = true;

  LogState() {
    console = spdlog::stderr_color_mt("swayshot");
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    console->set_level(spdlog::level::trace);
  }
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum LevelOf(LogType t) {
  switch (t) {
    case LogType::Log: return spdlog::level::info;
    case LogType::Warning: return spdlog::level::warn;
    case LogType::Error: return spdlog::level::err;
    case LogType::Assert:
    case LogType::Exception: return spdlog::level::critical;
  }
  return spdlog::level::info;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string_view text, std::string_view stackTrace) {
  auto& s = State();
  if (s.consoleEnabled) s.console->log(LevelOf(type), "{}", text);
  const std::string t(text), st(stackTrace);
  s.received.Invoke(t, st, type);
}

void Log::Exception(const std::exception& e) {
  Write(LogType::Exception, fmt::format("{}: {}", typeid(e).name(), e.what()));
}

Event<const std::string&, const std::string&, LogType>& Log::MessageReceived() {
  return State().received;
}

void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
bool Log::ConsoleEnabled() { return State().consoleEnabled; }

}  // namespace engine
