// What every backend of stack traces shares: the frames' text and the log's hook. Capture()
// is the backend's (desktop/LibdwStackTrace.cpp, web/WebStackTrace.cpp).

#include "engine/platform/StackTrace.h"

#include <string_view>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// The reporting layers on top of every captured stack, which no reader wants to see.
bool IsReportingFrame(const StackFrame& f) {
  static constexpr std::string_view kPrefixes[] = {
      "__interceptor_backtrace",  // the sanitizers' wrapper of backtrace()
      "engine::StackTrace::",
      "engine::Log::",
      "engine::detail::AssertFailed",
      "engine::DefaultAssertHandler",
      "engine::(anonymous namespace)::TraceForLog",
  };
  for (std::string_view p : kPrefixes)
    if (std::string_view(f.function).substr(0, p.size()) == p) return true;
  return false;
}

std::string TraceForLog() { return StackTrace::Capture().ToString(); }

}  // namespace

std::string StackFrame::ToString() const {
  if (!function.empty() && !file.empty()) return fmt::format("{} at {}:{}", function, file, line);
  if (!function.empty()) return module.empty() ? function : fmt::format("{} in {}", function, module);
  return module.empty() ? fmt::format("{:#x}", address) : fmt::format("{:#x} in {}", address, module);
}

StackTrace StackTrace::FromFrames(std::vector<StackFrame> frames, std::size_t maxFrames) {
  StackTrace trace;
  std::size_t first = 0;
  while (first < frames.size() && IsReportingFrame(frames[first])) ++first;
  for (std::size_t i = first; i < frames.size() && trace._frames.size() < maxFrames; ++i)
    trace._frames.push_back(std::move(frames[i]));
  return trace;
}

std::string StackTrace::ToString() const {
  std::string text;
  for (std::size_t i = 0; i < _frames.size(); ++i) {
    if (i) text += '\n';
    text += fmt::format("#{} {}", i, _frames[i].ToString());
  }
  return text;
}

void InstallStackTraces() { Log::SetStackTraceSource(&TraceForLog); }

}  // namespace engine
