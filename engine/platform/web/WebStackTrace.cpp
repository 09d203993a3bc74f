// The web backend of stack traces: the browser's own stack of the running code, read with
// emscripten_get_callstack. The build keeps the function names in the .wasm (--profiling-funcs),
// so the frames name C++ functions; there are no source lines.

#include <emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/StackTrace.h"

namespace engine {

namespace {

// One line of the browser's stack: "    at engine::Foo() (http://host/swayshot.wasm:wasm-function[12]:0x34)"
// or "    at Foo (http://host/swayshot.js:1:2)".
bool ParseLine(std::string_view line, StackFrame& f) {
  const auto at = line.find("at ");
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at + 3);
  std::string_view where;
  if (!line.empty() && line.back() == ')') {
    const auto open = line.rfind(" (");
    if (open != std::string_view::npos) {
      where = line.substr(open + 2, line.size() - open - 3);
      line = line.substr(0, open);
    }
  } else {
    where = line;
    line = {};
  }
  f.function = std::string(line);
  // The file's name without the address of the page, and the code offset when there is one.
  std::string_view file = where.substr(0, where.find(':', where.find("://") == std::string_view::npos ? 0 : where.find("://") + 3));
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  f.module = std::string(file);
  if (const auto hex = where.rfind(":0x"); hex != std::string_view::npos)
    f.address = static_cast<std::uintptr_t>(std::stoull(std::string(where.substr(hex + 3)), nullptr, 16));
  return !f.function.empty() || !f.module.empty();
}

}  // namespace

StackTrace StackTrace::Capture(std::size_t maxFrames) {
  if (maxFrames == 0) return {};
  // The browser's stack names the .wasm's functions (C++ names, as the name section keeps them).
  constexpr int kFlags = EM_LOG_JS_STACK | EM_LOG_NO_PATHS;
  const int size = emscripten_get_callstack(kFlags, nullptr, 0);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) emscripten_get_callstack(kFlags, text.data(), size);
  std::vector<StackFrame> frames;
  std::string_view rest = text.c_str();
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    StackFrame f;
    // The callstack reader's own frames come first.
    if (ParseLine(rest.substr(0, end), f) && f.function.find("emscripten_get_callstack") == std::string::npos &&
        f.function.find("_emscripten_") != 0 && f.function != "jsStackTrace" && f.function != "getCallstack")
      frames.push_back(std::move(f));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return FromFrames(std::move(frames), maxFrames);
}

}  // namespace engine
