// The desktop backend of stack traces: glibc's backtrace() for the addresses, elfutils' libdw
// for their names and source lines.

#include "engine/platform/StackTrace.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fmt/format.h>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Debug information only from the files on this machine: the binary's own sections. The
// standard lookup would ask a debuginfod server when the environment names one, which a game
// must never do behind the player's back.
int FindNoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**) {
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

  // Naming an address scans the module's symbols, so names are kept: the same call sites
  // stand in most traces.
  StackFrame Describe(std::uintptr_t address, bool isReturnAddress) {
    const auto known = _named.find(address);
    if (known != _named.end()) return known->second;
    if (_named.size() >= kMaxNamed) _named.clear();
    StackFrame frame = Name(address, isReturnAddress);
    _named.emplace(address, frame);
    return frame;
  }

 private:
  static constexpr std::size_t kMaxNamed = 8192;

  StackFrame Name(std::uintptr_t address, bool isReturnAddress) {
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
    SourceLine(module, at, frame);
    return frame;
  }

  // The compilation unit holding the address. The quick lookup needs an address index
  // (.debug_aranges), which clang does not write by default; without one each unit is asked.
  static Dwarf_Die* UnitOf(Dwfl_Module* module, Dwarf_Addr at, Dwarf_Addr& bias) {
    if (Dwarf_Die* unit = dwfl_module_addrdie(module, at, &bias)) return unit;
    for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit; unit = dwfl_module_nextcu(module, unit, &bias))
      if (dwarf_haspc(unit, at - bias) == 1) return unit;
    return nullptr;
  }

  // The source line in the function the symbol table names: where code inlined into it was
  // called from, not the inlined code's own line (a log call's header, say).
  static void SourceLine(Dwfl_Module* module, Dwarf_Addr at, StackFrame& frame) {
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = UnitOf(module, at, bias);
    if (!unit) return;
    const Dwarf_Addr pc = at - bias;
    const char* file = nullptr;
    int number = 0;
    if (Dwarf_Line* line = dwarf_getsrc_die(unit, pc)) {
      file = dwarf_linesrc(line, nullptr, nullptr);
      if (dwarf_lineno(line, &number) != 0) number = 0;
    }
    Dwarf_Die* scopes = nullptr;
    const int count = dwarf_getscopes(unit, pc, &scopes);
    for (int i = count - 1; i >= 0; --i) {
      if (dwarf_tag(&scopes[i]) != DW_TAG_inlined_subroutine) continue;
      Dwarf_Attribute attribute;
      Dwarf_Word callFile = 0, callLine = 0;
      Dwarf_Files* files = nullptr;
      std::size_t fileCount = 0;
      if (dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_file, &attribute), &callFile) == 0 &&
          dwarf_formudata(dwarf_attr(&scopes[i], DW_AT_call_line, &attribute), &callLine) == 0 &&
          dwarf_getsrcfiles(unit, &files, &fileCount) == 0 && callFile < fileCount) {
        if (const char* f = dwarf_filesrc(files, callFile, nullptr, nullptr)) {
          file = f;
          number = static_cast<int>(callLine);
        }
      }
      break;
    }
    std::free(scopes);
    if (!file) return;
    // Relative names are relative to the unit's build folder; "a/b/../c" reads as "a/c".
    std::filesystem::path source(file);
    Dwarf_Attribute dirAttribute;
    if (source.is_relative())
      if (const char* dir = dwarf_formstring(dwarf_attr(unit, DW_AT_comp_dir, &dirAttribute)))
        source = std::filesystem::path(dir) / source;
    frame.file = source.lexically_normal().string();
    frame.line = number;
  }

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
    _named.clear();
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
  std::unordered_map<std::uintptr_t, StackFrame> _named;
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

}  // namespace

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
  std::vector<StackFrame> frames;
  frames.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    // Every address backtrace() gives is a return address; the first is this function's own.
    frames.push_back(symbolizer.Describe(reinterpret_cast<std::uintptr_t>(addresses[static_cast<std::size_t>(i)]), true));
  return FromFrames(std::move(frames), maxFrames);
}

}  // namespace engine
