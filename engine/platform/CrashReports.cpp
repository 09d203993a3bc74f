/*
 * Turns the record files of the crash folder into typed records, and those into outbox events.
 * Collect drives the rest: it deletes the empty pending files of dead processes, asks Waiting for
 * what is left, has Read load and parse each file, and passes the result to AddCrashEvent. A file
 * is removed only after the outbox's Commit has returned, so a run that stops earlier leaves the
 * record to be found again. Parse trouble travels as CrashRecordError, which Collect answers by
 * setting that file aside and going on with the next.
 */
#include "engine/platform/CrashReports.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/OtlpJson.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFirstLine = "SWAYSHOT-CRASH 1";
// 16 << 20 is 16777216 bytes. Read compares the file's size with it before allocating the text.
constexpr std::size_t kMostRecordBytes = 16 << 20;

// The whole field must be the number: from_chars skips no blanks, so "", " 12" and "12x" all
// throw, as does a value outside T's range. Base 16 expects bare digits: "1a2b" gives 6699, while
// "0x1a2b" stops at the x and throws.
template <class T>
T Number(std::string_view text, int base, std::string_view field) {
  T v{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
    throw CrashRecordError(fmt::format("the {} field is not a number: '{}'", field, text));
  return v;
}

// Signal 0 delivers nothing and only asks whether the process exists; EPERM means it does but
// belongs to another user. The pid > 0 test matters because kill takes 0 and negative numbers as
// process groups. A file name without a number gives 0 from atoi and so counts as dead.
bool Alive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

// Reads the first line, then "key value" lines until "end"; whatever follows "end" is ignored. A
// repeated single-value key overwrites the earlier one, while module, stack and log lines add up
// in file order.
CrashRecord CrashRecord::Parse(std::string_view text, std::string id) {
  CrashRecord r;
  r.id = std::move(id);
  std::size_t at = 0;
  // A line counts only with its newline, so a record cut off mid-line throws instead of yielding a
  // shortened value. `at` is left on the first byte after that newline, which the replay branch
  // relies on.
  auto nextLine = [&]() -> std::string_view {
    if (at >= text.size()) throw CrashRecordError("the record ends before its end line");
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) throw CrashRecordError("the record ends in the middle of a line");
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
  };
  if (nextLine() != kFirstLine) throw CrashRecordError("this is not a Swayshot crash record");
  bool ended = false;
  while (!ended) {
    const std::string_view line = nextLine();
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    // Only the first space splits, so later spaces stay in the value. A bare "log" has the whole
    // line as its key and an empty value, which keeps an empty log line.
    const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "time") {
      r.timeUnixNano = Number<std::int64_t>(value, 10, key);
    } else if (key == "build") {
      r.buildId = value;
    } else if (key == "kind") {
      r.kind = value;
    } else if (key == "type") {
      r.type = value;
    } else if (key == "message") {
      r.message = value;
    } else if (key == "frame") {
      r.frame = Number<std::int64_t>(value, 10, key);
    } else if (key == "replay-id") {
      r.replayId = value == "-" ? "" : std::string(value);
    } else if (key == "module") {
      // The path may hold spaces itself: "module 3 /opt/my app/x" gives index 3 and "/opt/my
      // app/x".
      const std::size_t sp = value.find(' ');
      if (sp == std::string_view::npos) throw CrashRecordError("a module line without its file");
      r.modules.push_back({Number<std::int32_t>(value.substr(0, sp), 10, key), std::string(value.substr(sp + 1))});
    } else if (key == "stack") {
      const std::size_t sp = value.find(' ');
      if (sp == std::string_view::npos) throw CrashRecordError("a stack line without its address");
      Address a;
      // "stack 2 1a" becomes module 2, offset 26; "stack - 1a" becomes module -1 with 26 as the
      // absolute address.
      a.module = value.substr(0, sp) == "-" ? -1 : Number<std::int32_t>(value.substr(0, sp), 10, key);
      a.offset = Number<std::uint64_t>(value.substr(sp + 1), 16, key);
      r.stack.push_back(a);
    } else if (key == "log") {
      r.log.emplace_back(value);
    } else if (key == "replay") {
      const auto size = Number<std::size_t>(value, 10, key);
      // The replay is raw bytes that may contain newlines, so it is taken by length: "replay 3", a
      // newline, "abc", a newline. `at` never passes text.size(), so this subtraction cannot wrap,
      // whereas at + size could with a huge length.
      if (size > text.size() - at) throw CrashRecordError("the replay is cut short");
      r.replay = text.substr(at, size);
      at += size;
      // The bytes must be followed directly by a newline, which reads as an empty line. Anything
      // else means the stated length does not match.
      if (nextLine() != "") throw CrashRecordError("the replay runs past its length");
    } else if (key == "end") {
      ended = true;
    } else {
      throw CrashRecordError(fmt::format("an unknown line '{}'", line.substr(0, 40)));
    }
  }
  // These two are the required fields; the others keep their defaults when their line is absent.
  if (r.kind.empty() || r.buildId.empty()) throw CrashRecordError("the record names no build or no kind of crash");
  return r;
}

CrashReports::CrashReports(const fs::path& dataDir) : _folder(dataDir / crash::kFolder) {}

std::vector<fs::path> CrashReports::Waiting() const {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(_folder, ec)) {
    const fs::path& p = e.path();
    if (p.extension() != crash::kExtension || !e.is_regular_file(ec)) continue;
    const std::string name = p.filename().string();
    // A pending file is passed over while its process lives, since it may still be written to, and
    // also when it is empty.
    if (name.rfind(crash::kPendingPrefix, 0) == 0) {
      // A pending file holds something only when its run died while writing its record.
      const int pid = std::atoi(name.c_str() + std::string_view(crash::kPendingPrefix).size());
      if (Alive(pid) || e.file_size(ec) == 0) continue;
    }
    out.push_back(p);
  }
  // Directory iteration has no defined order; sorting by path makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

CrashRecord CrashReports::Read(std::string_view id) const {
  // With neither '/' nor '.' allowed, the id cannot name a file outside the folder.
  const bool plain = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!plain) throw CrashRecordError(fmt::format("'{}' is not a crash record's id", id));
  const fs::path file = _folder / (std::string(id) + crash::kExtension);
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) throw CrashRecordError(fmt::format("there is no crash record {} in {}", id, _folder.string()));
  if (size > kMostRecordBytes) throw CrashRecordError(fmt::format("{} is too large for a crash record", file.string()));
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) throw CrashRecordError(fmt::format("cannot read {}", file.string()));
  std::string text(static_cast<std::size_t>(size), '\0');  // at most kMostRecordBytes
  const std::size_t got = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  // Fewer bytes may arrive than the size promised; without this the text would end in zero bytes.
  text.resize(got);
  try {
    return CrashRecord::Parse(text, std::string(id));
  } catch (const CrashRecordError& e) {
    throw CrashRecordError(fmt::format("{}: {}", file.string(), e.what()));
  }
}

void AddCrashEvent(AnalyticsOutbox& outbox, const CrashRecord& r) {
  std::vector<AnalyticsParam> params;
  params.emplace_back("exception.type", r.type);
  params.emplace_back("exception.message", r.message);
  // The stack is named here, so the module files are consulted when the event is made, not when
  // the crash happened.
  params.emplace_back("exception.stacktrace", NamedStack(r));
  params.emplace_back("swayshot.crash.kind", r.kind);
  params.emplace_back("swayshot.build.id", r.buildId);
  if (!r.replayId.empty()) params.emplace_back("swayshot.replay.id", r.replayId);
  params.emplace_back("swayshot.replay.frame", static_cast<std::int64_t>(r.frame));
  // The event carries the time of the crash and the record's id, not the moment of collecting.
  outbox.Add(r.timeUnixNano, r.id, kCrashEventName, otlp::Attributes(params));
}

int CrashReports::Collect(AnalyticsOutbox& outbox, const std::function<void(const CrashRecord&)>& keepReplay) {
  std::error_code ec;
  // Empty files of runs that ended without a crash and without cleaning up (killed).
  for (const fs::directory_entry& e : fs::directory_iterator(_folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(crash::kPendingPrefix, 0) != 0 || e.path().extension() != crash::kExtension) continue;
    const int pid = std::atoi(name.c_str() + std::string_view(crash::kPendingPrefix).size());
    if (!Alive(pid) && e.file_size(ec) == 0) fs::remove(e.path(), ec);
  }
  int sent = 0;
  for (const fs::path& file : Waiting()) {
    const std::string id = file.stem().string();
    CrashRecord record;
    try {
      record = Read(id);
    } catch (const CrashRecordError& e) {
      // Waiting does not descend into subfolders, so a file moved here is not tried again at each
      // start.
      const fs::path aside = _folder / "unreadable" / file.filename();
      fs::create_directories(aside.parent_path(), ec);
      fs::rename(file, aside, ec);
      Log::Error("a crash record could not be read and was moved to {}: {}", aside.string(), e.what());
      continue;
    }
    // The replay is handed over before the file goes. If the callback throws, Collect ends there
    // with the record still in place.
    if (keepReplay && !record.replay.empty()) keepReplay(record);
    AddCrashEvent(outbox, record);
    outbox.Commit(100000);
    fs::remove(file, ec);
    Log::Info("the crash of {} ({} {}) is in the analytics outbox", id, record.kind, record.type);
    ++sent;
  }
  return sent;
}

}  // namespace engine
