#include "engine/platform/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <elfutils/libdwfl.h>
#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Debug information only from the files on this machine: the binary's own sections. The
// standard lookup would ask a debuginfod server when the environment names one, which a game
// must never do behind the player's back.
int FindNoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                            char**) {
  return -1;
}

const Dwfl_Callbacks kCallbacks = {
    dwfl_linux_proc_find_elf,
    FindNoSeparateDebugInfo,
    dwfl_offline_section_address,
    nullptr,
};

// One session for the process, made on first use and kept (its symbol tables are the costly
// part); rebuilt when an address lies in no module it knows, as after a library was loaded.
class Symbolizer {
 public:
  ~Symbolizer() {
    if (_dwfl) dwfl_end(_dwfl);
  }

  StackFrame Describe(std::uintptr_t address, bool isReturnAddress) {
    StackFrame frame;
    frame.address = address;
    // A return address points past the call; the call itself is a byte before.
    const Dwarf_Addr at = isReturnAddress && address > 0 ? address - 1 : address;
    Dwfl_Module* module = Module(at);
    if (!module) return frame;
    const char* mainFile = nullptr;
    const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, nullptr);
    const std::string_view path = mainFile ? mainFile : (name ? name : "");
    const std::size_t slash = path.rfind('/');
    frame.module = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    if (const char* symbol = dwfl_module_addrname(module, at)) frame.function = Demangle(symbol);
    if (Dwfl_Line* line = dwfl_module_getsrc(module, at)) {
      int number = 0;
      if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
        frame.file = file;
        frame.line = number;
      }
    }
    return frame;
  }

 private:
  Dwfl_Module* Module(Dwarf_Addr at) {
    if (!_dwfl) Report();
    Dwfl_Module* m = _dwfl ? dwfl_addrmodule(_dwfl, at) : nullptr;
    if (!m && _dwfl) {
      Report();
      m = _dwfl ? dwfl_addrmodule(_dwfl, at) : nullptr;
    }
    return m;
  }

  void Report() {
    if (_dwfl) dwfl_end(_dwfl);
    _dwfl = dwfl_begin(&kCallbacks);
    if (!_dwfl) return;
    if (dwfl_linux_proc_report(_dwfl, getpid()) != 0 || dwfl_report_end(_dwfl, nullptr, nullptr) != 0) {
      dwfl_end(_dwfl);
      _dwfl = nullptr;
    }
  }

  static std::string Demangle(const char* symbol) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : symbol;
    // The standard strings under their everyday names: the rest of a signature reads again.
    static constexpr std::string_view kSpelledOut[][2] = {
        {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string"},
        {"std::basic_string_view<char, std::char_traits<char> >", "std::string_view"},
    };
    for (const auto& [longName, shortName] : kSpelledOut)
      for (std::size_t at = name.find(longName); at != std::string::npos; at = name.find(longName, at + shortName.size()))
        name.replace(at, longName.size(), shortName);
    // Deeply nested templates make names of thousands of characters; the start tells enough.
    constexpr std::size_t kMaxName = 240;
    if (name.size() > kMaxName) name = name.substr(0, kMaxName) + "...";
    return name;
  }

  Dwfl* _dwfl = nullptr;
};

std::mutex& SymbolizerMutex() {
  static std::mutex m;
  return m;
}

// Kept for the whole run: it is used up to the last error line, after other statics went.
Symbolizer& TheSymbolizer() {
  static Symbolizer* s = new Symbolizer();
  return *s;
}

// The reporting layers on top of every captured stack, which no reader wants to see.
bool IsReportingFrame(const StackFrame& f) {
  static constexpr std::string_view kPrefixes[] = {
      "engine::StackTrace::", "engine::Log::", "engine::detail::AssertFailed", "engine::DefaultAssertHandler",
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

StackTrace StackTrace::Capture(std::size_t maxFrames) {
  StackTrace trace;
  if (maxFrames == 0) return trace;
  // Room for the reporting frames that are dropped below.
  constexpr int kReportingRoom = 8;
  std::vector<void*> addresses(maxFrames + kReportingRoom);
  const int count = backtrace(addresses.data(), static_cast<int>(addresses.size()));
  if (count <= 0) return trace;
  const std::lock_guard lock(SymbolizerMutex());
  Symbolizer& symbolizer = TheSymbolizer();
  bool reporting = true;
  for (int i = 0; i < count && trace._frames.size() < maxFrames; ++i) {
    // Every address backtrace() gives is a return address; the first is this function's own.
    StackFrame f = symbolizer.Describe(reinterpret_cast<std::uintptr_t>(addresses[static_cast<std::size_t>(i)]), true);
    if (reporting && IsReportingFrame(f)) continue;
    reporting = false;
    trace._frames.push_back(std::move(f));
  }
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
