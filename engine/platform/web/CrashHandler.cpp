// The web backend of crash records. A page has no signals and no process to outlive: a fault
// in the .wasm ends in the browser, out of the program's reach. What is left is the program's
// own end: an uncaught exception, a failed assertion and the testers' forced crash write the
// same record as on the desktop, with ordinary file I/O into the data folder (IndexedDB behind
// it, synced by StorageWritten), the stack as the browser reports it (StackTrace.h). No pending
// file is kept: the record is written whole when it happens.

#include "engine/platform/CrashHandler.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeinfo>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/StackTrace.h"
#include "engine/platform/StoragePaths.h"

namespace engine::crash {

namespace {

struct State {
  bool installed = false;
  bool written = false;
  std::filesystem::path folder;
  std::string buildId;
  std::vector<std::string> log;  // a ring of kLogLines
  std::size_t logNext = 0;
  const char* replay = nullptr;
  std::size_t replaySize = 0;
  std::string replayId;
  std::atomic<std::int64_t> frame{0};
  std::terminate_handler previousTerminate = nullptr;
  AssertHandler previousAssert = nullptr;
  SubscriptionId logSubscription = 0;
};

State& S() {
  static State* s = new State();  // kept to the very end: a crash may come after statics went
  return *s;
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

void WriteRecordNow(std::string_view kind, std::string_view type, std::string_view message) {
  State& s = S();
  if (!s.installed || s.written) return;
  s.written = true;
  const StackTrace trace = StackTrace::Capture();
  std::map<std::string, int> modules;
  std::string moduleText, stackText;
  for (const StackFrame& f : trace.Frames()) {
    if (f.module.empty()) {
      stackText += fmt::format("stack - {:x}\n", f.address);
      continue;
    }
    const auto [at, added] = modules.emplace(f.module, static_cast<int>(modules.size()));
    if (added) moduleText += fmt::format("module {} {}\n", at->second, f.module);
    stackText += fmt::format("stack {} {:x}\n", at->second, f.address);
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::string text = fmt::format("SWAYSHOT-CRASH 1\ntime {}\nbuild {}\nkind {}\ntype {}\nmessage {}\nframe {}\nreplay-id {}\n",
                                 static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec),
                                 s.buildId, kind, OneLine(type), OneLine(message), s.frame.load(),
                                 s.replay ? s.replayId : std::string("-"));
  text += moduleText;
  text += stackText;
  const std::size_t lines = std::min<std::size_t>(s.log.size(), kLogLines);
  for (std::size_t i = 0; i < lines; ++i)
    text += "log " + OneLine(s.log[(s.logNext + s.log.size() - lines + i) % s.log.size()]) + "\n";
  const std::size_t replaySize = s.replay ? s.replaySize : 0;
  text += fmt::format("replay {}\n", replaySize);
  if (replaySize) text.append(s.replay, replaySize);
  text += "\nend\n";
  const std::filesystem::path file = s.folder /
                                     fmt::format("crash-{}-{}{}", static_cast<long long>(now.tv_sec), now.tv_nsec, kExtension);
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  StorageWritten();
}

// The dynamic type's name: the web's exception runtime has no __cxa_current_exception_type,
// so only a std::exception is named.
std::string TypeName(const std::type_info& t) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? plain.get() : t.name();
}

[[noreturn]] void OnTerminate() {
  std::string type = "unknown", message = "terminate was called with no exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      type = TypeName(typeid(ex));
      message = ex.what();
    } catch (...) {
      message = "an exception that is not a std::exception";
    }
  }
  WriteRecordNow("exception", type, message);
  std::fprintf(stderr, "uncaught exception %s: %s\n", type.c_str(), message.c_str());
  std::abort();
}

void OnAssert(const AssertFailure& f) {
  WriteRecordNow("assert", "assertion", fmt::format("{}:{}: {} ({})", f.file, f.line, f.message, f.condition));
  DefaultAssertHandler(f);
}

void KeepLogLine(const std::string& text, LogType type) {
  State& s = S();
  std::string line = fmt::format("[{}] {}", LogTypeName(type), text);
  if (line.size() > static_cast<std::size_t>(kLogLineChars)) line.resize(kLogLineChars);
  if (s.log.size() < static_cast<std::size_t>(kLogLines)) {
    s.log.push_back(std::move(line));
  } else {
    s.log[s.logNext] = std::move(line);
  }
  s.logNext = (s.logNext + 1) % kLogLines;
}

}  // namespace

// The browser's code is one .wasm, named by the stack itself: nothing to read.
void RefreshModules() {}

void Install(const std::filesystem::path& dataDir, std::string_view buildId) {
  State& s = S();
  if (s.installed) return;
  s.folder = dataDir / kFolder;
  std::error_code ec;
  std::filesystem::create_directories(s.folder, ec);
  if (ec || !std::filesystem::is_directory(s.folder, ec))
    throw std::runtime_error(fmt::format("cannot make {}: {}", s.folder.string(), ec.message()));
  s.buildId = std::string(buildId);
  s.log.clear();
  s.logNext = 0;
  s.previousTerminate = std::set_terminate(&OnTerminate);
  s.previousAssert = SetAssertHandler(&OnAssert);
  s.logSubscription = Log::MessageReceived().Subscribe(std::function<void(const std::string&, const std::string&, LogType)>(
      [](const std::string& text, const std::string&, LogType type) { KeepLogLine(text, type); }));
  s.written = false;
  s.installed = true;
}

void Uninstall() {
  State& s = S();
  if (!s.installed) return;
  s.installed = false;
  Log::MessageReceived().Unsubscribe(s.logSubscription);
  SetAssertHandler(s.previousAssert);
  std::set_terminate(s.previousTerminate);
  s.replay = nullptr;
}

bool Installed() { return S().installed; }

void NoteReplay(std::string_view id, const char* bytes, std::size_t size) {
  State& s = S();
  s.replay = bytes;
  if (!bytes) return;
  s.replayId = std::string(id.substr(0, 79));
  s.replaySize = size;
}

void NoteFrame(std::int64_t frame) { S().frame.store(frame, std::memory_order_relaxed); }

void WriteRecord(std::string_view kind, std::string_view type, std::string_view message) { WriteRecordNow(kind, type, message); }

}  // namespace engine::crash
