/*
 * Prints each line on stderr from the thread that wrote it, while the console is on, then brings
 * it to the listeners and a bounded history. Write hands lines of the main thread straight to
 * Deliver; lines of other threads wait in a queue behind a mutex until DeliverQueued empties it.
 * All of this shares one lazily built state, where atomics and the mutex cover what several
 * threads touch and the history has no lock.
 */
#include "engine/core/Log.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

struct LogState {
  Event<const std::string&, const std::string&, LogType> received;
  std::shared_ptr<spdlog::logger> console;
  std::atomic<bool> consoleEnabled{true};
  std::atomic<Log::StackTraceSource> traceSource{nullptr};
  // Lines from other threads, waiting for the main loop.
  std::mutex queuedMutex;
  std::vector<std::tuple<std::string, std::string, LogType>> queued;
  // Until DeliverQueued first runs, the thread whose call built this state counts as the main one.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
  // The latest lines the main loop heard, oldest first (main loop only).
  std::deque<Log::Line> recent;

  LogState() {
    console = spdlog::stderr_color_mt("swayshot");
    console->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    console->set_level(spdlog::level::trace);
  }
};

// The static is built on first use, once even if threads race for it, so static initialisers
// elsewhere can log too.
LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum LevelOf(LogType t) {
  switch (t) {
    case LogType::Log:
      return spdlog::level::info;
    case LogType::Warning:
      return spdlog::level::warn;
    case LogType::Error:
      return spdlog::level::err;
    case LogType::Assert:
    case LogType::Exception:
      return spdlog::level::critical;
  }
  return spdlog::level::info;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "Error";
    case LogType::Assert:
      return "Assert";
    case LogType::Warning:
      return "Warning";
    case LogType::Log:
      return "Log";
    case LogType::Exception:
      return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string_view text, std::string_view stackTrace) {
  auto& s = State();
  if (s.consoleEnabled) s.console->log(LevelOf(type), "{}", text);
  const bool traced = type == LogType::Error || type == LogType::Assert || type == LogType::Exception;
  // The trace is taken here, on the writing thread, because by delivery time that stack is gone.
  // The views are copied since a queued line can outlive the caller's text.
  const std::string t(text), st(stackTrace.empty() && traced ? CurrentStackTrace() : std::string(stackTrace));
  if (std::this_thread::get_id() != s.mainThread.load()) {
    const std::lock_guard lock(s.queuedMutex);
    s.queued.emplace_back(t, st, type);
    return;
  }
  Deliver(t, st, type);
}

void Log::DeliverQueued() {
  auto& s = State();
  s.mainThread.store(std::this_thread::get_id());
  std::vector<std::tuple<std::string, std::string, LogType>> lines;
  {
    const std::lock_guard lock(s.queuedMutex);
    // Swapping keeps the lock short and releases it before listeners run; lines queued meanwhile
    // wait for the next call.
    lines.swap(s.queued);
  }
  for (auto& [text, trace, type] : lines) Deliver(text, trace, type);
}

void Log::Deliver(const std::string& text, const std::string& stackTrace, LogType type) {
  auto& s = State();
  // Stored before the event is raised, so a listener that calls Recent finds this line too. With
  // 200 lines held, the next one pushes out the oldest.
  s.recent.push_back({text, stackTrace, type});
  if (s.recent.size() > kRecentLines) s.recent.pop_front();
  s.received.Invoke(text, stackTrace, type);
}

std::vector<Log::Line> Log::Recent() {
  const auto& r = State().recent;
  return {r.begin(), r.end()};
}

void Log::ClearRecent() { State().recent.clear(); }

void Log::SetStackTraceSource(StackTraceSource source) { State().traceSource.store(source); }

std::string Log::CurrentStackTrace() {
  const StackTraceSource source = State().traceSource.load();
  return source ? source() : std::string();
}

void Log::Exception(const std::exception& e) {
  // "std::logic_error: ...", not the mangled "St11logic_error".
  int status = 0;
  // The demangler allocates with malloc, hence std::free as the deleter; when it fails, the
  // mangled name is printed instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
  Write(LogType::Exception, fmt::format("{}: {}", status == 0 && name ? name.get() : typeid(e).name(), e.what()));
}

Event<const std::string&, const std::string&, LogType>& Log::MessageReceived() { return State().received; }

void Log::SetConsoleEnabled(bool enabled) { State().consoleEnabled = enabled; }
bool Log::ConsoleEnabled() { return State().consoleEnabled; }

}  // namespace engine
