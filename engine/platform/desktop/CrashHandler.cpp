/*
 * Prepares a crash record file while the process is still healthy and fills it from whichever
 * comes first: a fatal signal, std::terminate, a failed assertion or a WriteRecord call. Install
 * opens the pending file, gathers the module table and hooks the handlers, which all end in
 * WriteRecordRaw. That function formats what one preallocated State already holds and renames the
 * file. In the meantime the log subscription, NoteFrame, NoteReplay and RefreshModules keep State
 * current. One Install yields at most one record, and Uninstall puts the previous handlers back.
 */
#include "engine/platform/CrashHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMostModules = 512;
constexpr int kMostFrames = 64;
constexpr std::size_t kModuleText = 64 * 1024;
constexpr std::size_t kAltStack = 64 * 1024;

// Stack addresses are recorded relative to base, which makes them independent of where the loader
// put the file. With the first byte at 0x1000 and code mapped at 0x3000 from file offset 0x2000,
// address 0x3010 is written as 2010.
struct Module {
  std::uintptr_t start = 0, end = 0;  // an executable mapping
  std::uintptr_t base = 0;            // where the file's first byte is mapped
  int index = 0;                      // in the module lines of the record
};

// Everything the handlers touch, allocated before any of them can run.
struct State {
  std::atomic<bool> installed{false};
  // Set through an exchange, so when two threads crash together one writes the record and the
  // other returns.
  std::atomic<bool> written{false};
  int fd = -1;
  char pendingPath[4096] = {};
  char finalPath[4096] = {};
  char buildId[128] = {};
  Module modules[kMostModules];
  std::atomic<int> moduleCount{0};
  char moduleText[kModuleText] = {};
  std::atomic<std::size_t> moduleTextSize{0};
  // A ring of the latest lines, cut to kLogLineChars and without a terminating zero; logSize holds
  // each length.
  char log[kLogLines][kLogLineChars] = {};
  int logSize[kLogLines] = {};
  std::atomic<int> logNext{0};
  std::atomic<int> logCount{0};
  // Borrowed from NoteReplay's caller, not copied, so the bytes must stay valid while this points
  // to them.
  std::atomic<const char*> replay{nullptr};
  std::atomic<std::size_t> replaySize{0};
  char replayId[80] = {};
  std::atomic<std::int64_t> frame{0};
  void* frames[kMostFrames] = {};
  char out[16 * 1024] = {};
  std::size_t outSize = 0;
  struct sigaction previous[std::size(kSignals)] = {};
  std::terminate_handler previousTerminate = nullptr;
  AssertHandler previousAssert = nullptr;
  SubscriptionId logSubscription = 0;
  std::unique_ptr<char[]> altStack;
};

State& S() {
  static State* s = new State();  // kept to the very end: a crash may come after statics went
  return *s;
}

// --- Output that a signal handler may use: a fixed buffer, write(2) when it fills. ----------

void FlushOut() {
  State& s = S();
  std::size_t done = 0;
  while (done < s.outSize) {
    const ssize_t n = ::write(s.fd, s.out + done, s.outSize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Reset even after a failed write: a buffer left full would give Put no room and keep it looping
  // for ever.
  s.outSize = 0;
}

// Text larger than the buffer goes out in pieces: 20,000 bytes put into the empty 16,384-byte
// buffer fill it, flush it and leave 3,616 waiting.
void Put(const char* text, std::size_t size) {
  State& s = S();
  while (size > 0) {
    if (s.outSize == sizeof s.out) FlushOut();
    const std::size_t room = sizeof s.out - s.outSize;
    const std::size_t n = size < room ? size : room;
    std::memcpy(s.out + s.outSize, text, n);
    s.outSize += n;
    text += n;
    size -= n;
  }
}
void Put(const char* text) { Put(text, std::strlen(text)); }
// One line's text: line breaks become spaces, so every field stays on its line.
void PutLine(const char* text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    Put(&c, 1);
  }
}
// Digits come out lowest first and are printed backwards. The do-while gives zero its single
// digit, and 24 places hold the 20 decimal digits of the largest 64-bit value.
void PutNumber(std::uint64_t v, int base) {
  char digits[24];
  int n = 0;
  do {
    const int d = static_cast<int>(v % static_cast<std::uint64_t>(base));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    v /= static_cast<std::uint64_t>(base);
  } while (v);
  while (n) Put(&digits[--n], 1);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// The record itself. Async-signal-safe: no allocation, no locks, no stdio.
void WriteRecordRaw(const char* kind, const char* type, std::size_t typeSize, const char* message, std::size_t messageSize,
                    int skipFrames) {
  State& s = S();
  // The abort() that follows an exception record comes back here through OnSignal; the flag keeps
  // it from starting a second record.
  if (s.fd < 0 || s.written.exchange(true)) return;
  int count = backtrace(s.frames, kMostFrames);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  s.outSize = 0;
  Put("SWAYSHOT-CRASH 1\ntime ");
  PutNumber(static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec), 10);
  Put("\nbuild ");
  Put(s.buildId);
  Put("\nkind ");
  Put(kind);
  Put("\ntype ");
  PutLine(type, typeSize);
  Put("\nmessage ");
  PutLine(message, messageSize);
  Put("\nframe ");
  PutNumber(static_cast<std::uint64_t>(s.frame.load()), 10);
  Put("\nreplay-id ");
  Put(s.replay.load() ? s.replayId : "-");
  Put("\n");
  Put(s.moduleText, s.moduleTextSize.load());
  const int modules = s.moduleCount.load();
  // A stack no deeper than skipFrames is written whole rather than lost: count 2 with skipFrames 2
  // starts at frame 0.
  for (int i = skipFrames < count ? skipFrames : 0; i < count; ++i) {
    const auto at = reinterpret_cast<std::uintptr_t>(s.frames[i]);
    // Stays null for an address outside the table, for instance in a library loaded since the last
    // RefreshModules; the line then holds a dash and the absolute address.
    const Module* m = nullptr;
    for (int k = 0; k < modules && !m; ++k)
      if (at >= s.modules[k].start && at < s.modules[k].end) m = &s.modules[k];
    Put("stack ");
    if (m) {
      PutNumber(static_cast<std::uint64_t>(m->index), 10);
      Put(" ");
      PutNumber(at - m->base, 16);
    } else {
      Put("- ");
      PutNumber(at, 16);
    }
    Put("\n");
  }
  const int lines = s.logCount.load();
  const int next = s.logNext.load();
  for (int i = 0; i < lines; ++i) {
    // Starts at the oldest line. In a full ring lines equals kLogLines, so next 3 gives k 3, the
    // slot due to be overwritten; with only 3 lines kept, next 3 gives k 0.
    const int k = (next - lines + i + kLogLines) % kLogLines;
    Put("log ");
    PutLine(s.log[k], static_cast<std::size_t>(s.logSize[k]));
    Put("\n");
  }
  const char* replay = s.replay.load();
  const std::size_t replaySize = replay ? s.replaySize.load() : 0;
  // The byte count precedes the raw replay because its bytes may hold line breaks or zeros: a
  // reader has to count them, not search for the end line.
  Put("replay ");
  PutNumber(replaySize, 10);
  Put("\n");
  if (replaySize) Put(replay, replaySize);
  Put("\nend\n");
  // The rename comes after the flush, sync and close, so whoever finds a file under the final name
  // does not meet a record still being written.
  FlushOut();
  ::fsync(s.fd);
  ::close(s.fd);
  s.fd = -1;
  ::rename(s.pendingPath, s.finalPath);
}

// The signal is blocked while its handler runs, so raise() leaves it pending and the default
// action takes it on return.
void OnSignal(int sig, siginfo_t*, void*) {
  const char* name = SignalName(sig);
  const char* what = sig == SIGABRT ? "the program aborted" : "a fatal signal";
  // The handler's own frame and the kernel's return trampoline sit on top.
  WriteRecordRaw("signal", name, std::strlen(name), what, std::strlen(what), 2);
  // The handler was reset on entry: the signal now ends the process as it would have.
  raise(sig);
}

std::string CurrentExceptionType() {
  const std::type_info* t = abi::__cxa_current_exception_type();
  if (!t) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(t->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && plain ? plain.get() : t->name();
}

// Rethrowing is the way to reach what() through an exception_ptr. The record is written before the
// message to stderr and before abort(), whose SIGABRT would otherwise be recorded in place of the
// exception.
[[noreturn]] void OnTerminate() {
  std::string type = "unknown", message = "terminate was called with no exception";
  if (std::exception_ptr e = std::current_exception()) {
    type = CurrentExceptionType();
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = ex.what();
    } catch (...) {
      message = "an exception that is not a std::exception";
    }
  }
  WriteRecordRaw("exception", type.data(), type.size(), message.data(), message.size(), 1);
  std::fprintf(stderr, "uncaught exception %s: %s\n", type.c_str(), message.c_str());
  std::abort();
}

void OnAssert(const AssertFailure& f) {
  const std::string message = fmt::format("{}:{}: {} ({})", f.file, f.line, f.message, f.condition);
  const char* type = "assertion";
  WriteRecordRaw("assert", type, std::strlen(type), message.data(), message.size(), 2);
  DefaultAssertHandler(f);
}

void KeepLogLine(const std::string& text, LogType type) {
  State& s = S();
  const int k = s.logNext.load();
  const std::string line = fmt::format("[{}] {}", LogTypeName(type), text);
  const std::size_t n = std::min<std::size_t>(line.size(), kLogLineChars);
  std::memcpy(s.log[k], line.data(), n);
  s.logSize[k] = static_cast<int>(n);
  s.logNext.store((k + 1) % kLogLines);
  if (s.logCount.load() < kLogLines) s.logCount.store(s.logCount.load() + 1);
}

// Cuts to room - 1 characters and always terminates: a build id of 200 characters keeps 127 in its
// 128 bytes. room must be at least 1, or the subtraction wraps round.
void CopyString(char* to, std::size_t room, std::string_view from) {
  const std::size_t n = std::min(room - 1, from.size());
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

}  // namespace

// Parses into locals and copies to State at the end, which keeps the time without a usable table
// short. Libraries loaded later are unknown to the record until this runs again.
void RefreshModules() {
  State& s = S();
  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::string text;
  int count = 0;
  int moduleIndex = 0;
  std::string lastPath;
  std::uintptr_t lastBase = 0;
  Module fresh[kMostModules];
  while (std::getline(maps, line) && count < kMostModules) {
    std::istringstream in(line);
    std::string range, perms, offset, dev, inode, path;
    in >> range >> perms >> offset >> dev >> inode;
    std::getline(in >> std::ws, path);
    if (path.empty() || path[0] != '/') continue;
    const std::size_t dash = range.find('-');
    const std::uintptr_t start = std::stoull(range.substr(0, dash), nullptr, 16);
    const std::uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    const std::uintptr_t off = std::stoull(offset, nullptr, 16);
    if (path != lastPath) {
      lastPath = path;
      lastBase = start - off;
      if (perms.find('x') == std::string::npos && off != 0) continue;
    }
    if (perms.find('x') == std::string::npos) continue;
    // One module line per file, numbered in order.
    if (count == 0 || fresh[count - 1].base != lastBase) {
      text += fmt::format("module {} {}\n", moduleIndex, path);
      ++moduleIndex;
    }
    // moduleIndex has already moved on, hence the - 1. Two executable mappings of one file in a
    // row get two entries that share one index and one module line.
    fresh[count++] = Module{start, end, lastBase, moduleIndex - 1};
  }
  if (text.size() >= kModuleText) text.resize(0);
  // Published count last, so a handler running meanwhile sees a shorter, consistent table.
  s.moduleCount.store(0);
  s.moduleTextSize.store(0);
  std::memcpy(s.modules, fresh, sizeof(Module) * static_cast<std::size_t>(count));
  std::memcpy(s.moduleText, text.data(), text.size());
  s.moduleTextSize.store(text.size());
  s.moduleCount.store(count);
}

void Install(const std::filesystem::path& dataDir, std::string_view buildId) {
  State& s = S();
  if (s.installed.load()) return;
  const std::filesystem::path folder = dataDir / kFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto started = static_cast<long long>(std::time(nullptr));
  const std::string pending = (folder / fmt::format("{}{}{}", kPendingPrefix, ::getpid(), kExtension)).string();
  const std::string final = (folder / fmt::format("crash-{}-{}{}", started, ::getpid(), kExtension)).string();
  // Checked before CopyString, which would cut a long path silently and leave the rename to act on
  // another name.
  if (pending.size() >= sizeof s.pendingPath || final.size() >= sizeof s.finalPath)
    throw std::runtime_error("the data folder's path is too long for crash records");
  s.fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (s.fd < 0) throw std::runtime_error(fmt::format("cannot open {}: {}", pending, std::strerror(errno)));
  CopyString(s.pendingPath, sizeof s.pendingPath, pending);
  CopyString(s.finalPath, sizeof s.finalPath, final);
  CopyString(s.buildId, sizeof s.buildId, buildId);
  RefreshModules();
  // The first backtrace() loads the unwinder; that must not happen inside a handler.
  backtrace(s.frames, kMostFrames);
  // A stack overflow leaves the handler no room on the normal stack; SA_ONSTACK below moves it to
  // this one, which sigaltstack sets for the calling thread.
  s.altStack = std::make_unique<char[]>(kAltStack);
  stack_t alt{};
  alt.ss_sp = s.altStack.get();
  alt.ss_size = kAltStack;
  sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_sigaction = &OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &s.previous[i]);
  s.previousTerminate = std::set_terminate(&OnTerminate);
  s.previousAssert = SetAssertHandler(&OnAssert);
  s.logSubscription = Log::MessageReceived().Subscribe(std::function<void(const std::string&, const std::string&, LogType)>(
      [](const std::string& text, const std::string&, LogType type) { KeepLogLine(text, type); }));
  s.written.store(false);
  s.installed.store(true);
}

void Uninstall() {
  State& s = S();
  if (!s.installed.exchange(false)) return;
  Log::MessageReceived().Unsubscribe(s.logSubscription);
  SetAssertHandler(s.previousAssert);
  std::set_terminate(s.previousTerminate);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
  // Without a record the pending file is still empty, so it is removed.
  if (s.fd >= 0 && !s.written.load()) {
    ::close(s.fd);
    s.fd = -1;
    ::unlink(s.pendingPath);
  }
  s.replay.store(nullptr);
}

bool Installed() { return S().installed.load(); }

void NoteReplay(std::string_view id, const char* bytes, std::size_t size) {
  State& s = S();
  // Cleared first and set last, so a crash in between records no replay instead of new bytes with
  // an old size. Null bytes just forget the old ones, which a caller must do before freeing them.
  s.replay.store(nullptr);
  if (!bytes) return;
  if (std::string_view(s.replayId) != id) CopyString(s.replayId, sizeof s.replayId, id);
  s.replaySize.store(size);
  s.replay.store(bytes);
}

void NoteFrame(std::int64_t frame) { S().frame.store(frame, std::memory_order_relaxed); }

// Uses up the single record: afterwards written is set and fd is -1, so a later crash adds nothing
// until Uninstall and a new Install. kind is copied because Put needs a terminating zero.
void WriteRecord(std::string_view kind, std::string_view type, std::string_view message) {
  const std::string k(kind);
  WriteRecordRaw(k.c_str(), type.data(), type.size(), message.data(), message.size(), 1);
}

}  // namespace engine::crash
