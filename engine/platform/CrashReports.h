#pragma once
// The crash records a run left in the data folder, read at the next start: listed, shown with
// the stack named from the modules' files, and turned into analytics events in the outbox
// (an OpenTelemetry log record of severity FATAL, with the semantic-convention attributes
// exception.type, exception.message and exception.stacktrace and the replay's id), after which
// the record is removed. A record that cannot be read is moved to crashes/unreadable/ and said
// in the log, never dropped.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnalyticsOutbox;

// The event names: a crash (FATAL) and an exception the game caught, logged and survived (ERROR).
constexpr const char* kCrashEventName = "crash";
constexpr const char* kCaughtExceptionEventName = "exception";

class CrashRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CrashRecord {
  std::string id;  // the file name without its extension
  std::int64_t timeUnixNano = 0;
  std::string buildId, kind, type, message, replayId;
  std::int64_t frame = 0;
  struct Module {
    std::int32_t index = 0;
    std::string path;
  };
  struct Address {
    std::int32_t module = -1;  // -1: an absolute address in no known module
    std::uint64_t offset = 0;  // from the module file's start, or the absolute address
  };
  std::vector<Module> modules;
  std::vector<Address> stack;
  std::vector<std::string> log;
  std::string replay;  // the replay's bytes as the crash left them (no end mark)

  // Throws CrashRecordError saying what is wrong.
  static CrashRecord Parse(std::string_view text, std::string id);
};

// The stack, one frame a line ("#0 Foo() at game/x.cpp:12" or "#1 0x1a2b in libfoo.so"),
// named from the module files on this machine.
std::string NamedStack(const CrashRecord& record);

class CrashReports {
 public:
  explicit CrashReports(const std::filesystem::path& dataDir);

  // Records waiting (finished ones, not the pending file of a live run), oldest first.
  std::vector<std::filesystem::path> Waiting() const;
  // Reads one by its id; throws CrashRecordError (no such record, or unreadable).
  CrashRecord Read(std::string_view id) const;

  // Every waiting record: `keepReplay` is called with its replay's id and bytes (when it has
  // one), the event goes into the outbox, then the record is removed. Unreadable ones are moved
  // aside. Also removes the empty files runs that ended well left behind. Returns the number
  // sent.
  int Collect(AnalyticsOutbox& outbox, const std::function<void(const CrashRecord&)>& keepReplay);

  const std::filesystem::path& Folder() const { return _folder; }

 private:
  std::filesystem::path _folder;
};

// Queues the event for a crash record into `outbox` (committed by the caller).
void AddCrashEvent(AnalyticsOutbox& outbox, const CrashRecord& record);

}  // namespace engine
