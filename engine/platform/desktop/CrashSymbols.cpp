// Naming a crash record's stack from the module files on this machine (the desktop's
// backend: elfutils' libdw, offline, as the stack traces of the log do it live).

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>

#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <fmt/format.h>

#include "engine/platform/CrashReports.h"

namespace engine {

namespace {

// Debug information only from this machine's files, never fetched.
int NoSeparateDebugInfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**) { return -1; }

const Dwfl_Callbacks kOffline = {dwfl_build_id_find_elf, NoSeparateDebugInfo, dwfl_offline_section_address, nullptr};

// Names that are not mangled, such as main, fail to demangle and are kept as they are. Long
// template names are cut to 240 characters plus the dots.
std::string Demangle(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(symbol, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && plain ? plain.get() : symbol;
  constexpr std::size_t kMostName = 240;
  if (name.size() > kMostName) name = name.substr(0, kMostName) + "...";
  return name;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Each frame takes the best text it can get: function with source line, function with file name,
// offset with file name, or the bare offset. If dwfl_begin fails, modules stays empty and the
// stack still comes out, just without functions.
std::string NamedStack(const CrashRecord& record) {
  Dwfl* dwfl = dwfl_begin(&kOffline);
  std::map<std::int32_t, Dwfl_Module*> modules;
  std::map<std::int32_t, std::string> paths;
  for (const CrashRecord::Module& m : record.modules) paths[m.index] = m.path;
  if (dwfl) {
    dwfl_report_begin(dwfl);
    for (const CrashRecord::Module& m : record.modules) {
      bool used = false;
      for (const CrashRecord::Address& a : record.stack) used = used || a.module == m.index;
      // Files that no frame of the stack lies in are not opened.
      if (!used) continue;
      // Null for a file that cannot be read; its frames then fall back to the offset and the name
      // kept in paths.
      if (Dwfl_Module* mod = dwfl_report_offline(dwfl, m.path.c_str(), m.path.c_str(), -1)) modules[m.index] = mod;
    }
    // Ends the module list, which libdwfl needs before it can look up addresses.
    dwfl_report_end(dwfl, nullptr, nullptr);
  }
  std::string out;
  for (std::size_t i = 0; i < record.stack.size(); ++i) {
    const CrashRecord::Address& a = record.stack[i];
    std::string where;
    const auto mod = modules.find(a.module);
    if (mod != modules.end()) {
      // libdwfl lays offline files out at addresses of its own, and bias is the shift from the
      // file's addresses to that layout. With bias 0x10000 and offset 0x2010, pc becomes 0x1200f.
      Dwarf_Addr bias = 0;
      dwfl_module_getelf(mod->second, &bias);
      // A return address points past its call: the call is a byte before.
      const Dwarf_Addr pc = bias + a.offset - (a.offset > 0 ? 1 : 0);
      const char* symbol = dwfl_module_addrname(mod->second, pc);
      std::string function = symbol ? Demangle(symbol) : "";
      std::string source;
      if (Dwfl_Line* line = dwfl_module_getsrc(mod->second, pc)) {
        int number = 0;
        if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr))
          source = fmt::format("{}:{}", file, number);
      }
      if (!function.empty() && !source.empty())
        where = fmt::format("{} at {}", function, source);
      else if (!function.empty())
        where = fmt::format("{} in {}", function, FileName(paths[a.module]));
      else
        where = fmt::format("{:#x} in {}", a.offset, FileName(paths[a.module]));
    } else if (a.module >= 0) {
      where = fmt::format("{:#x} in {}", a.offset, FileName(paths[a.module]));
    } else {
      where = fmt::format("{:#x}", a.offset);
    }
    if (i) out += '\n';
    out += fmt::format("#{} {}", i, where);
  }
  // Symbol and source names belong to dwfl, so it is ended only after they were copied into out.
  if (dwfl) dwfl_end(dwfl);
  return out;
}

}  // namespace engine
