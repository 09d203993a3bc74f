// Naming a crash record's stack on the web: the browser gave code offsets in the page's files
// (swayshot.wasm, swayshot.js) and nothing here reads their names back, so each frame says its
// offset and file.

#include <fmt/format.h>

#include "engine/platform/CrashReports.h"

namespace engine {

std::string NamedStack(const CrashRecord& record) {
  std::string out;
  for (std::size_t i = 0; i < record.stack.size(); ++i) {
    const CrashRecord::Address& a = record.stack[i];
    std::string file;
    for (const CrashRecord::Module& m : record.modules)
      if (m.index == a.module) file = m.path;
    if (i) out += '\n';
    out += file.empty() ? fmt::format("#{} {:#x}", i, a.offset) : fmt::format("#{} {:#x} in {}", i, a.offset, file);
  }
  return out;
}

}  // namespace engine
