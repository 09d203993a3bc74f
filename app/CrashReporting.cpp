/*
 * Carries failures into the analytics outbox, a file in the data directory. SendEarlierCrashes
 * drains the waiting records into it, while KeepReplay stores their replays in the library. A
 * CrashReporting object covers the current run: it installs the crash handlers and subscribes to
 * the log, and its callback adds caught exceptions to the same outbox file. Setup problems are
 * logged and the game goes on without that part.
 */
#include "app/CrashReporting.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/BuildId.h"
#include "app/ReplayLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Replay.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/CrashReports.h"
#include "engine/platform/OtlpJson.h"

namespace app {

namespace {

std::int64_t NowUnixNano() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A crash record's replay, cut off where the crash came, made a whole replay file that plays
// up to that frame.
void KeepReplay(ReplayLibrary& library, const engine::CrashRecord& record) {
  // The id is the key the replay is stored under, so a record without a valid one keeps no replay.
  if (!ReplayLibrary::ValidId(record.replayId)) return;
  engine::Replay replay = engine::Replay::Parse(record.replay, /*allowCut=*/true);
  engine::ReplayRecord stop;
  stop.kind = engine::ReplayRecord::Kind::Stop;
  // The later of the two frames, so that Stop never comes before a recorded input: a crash at
  // frame 120 with a last record at 125 stops at 125.
  stop.frame = std::max(record.frame, replay.LastFrame());
  replay.records.push_back(stop);
  replay.finished = true;
  library.Write(record.replayId, replay.Serialize());
}

}  // namespace

int SendEarlierCrashes(const std::filesystem::path& dataDir) {
  try {
    engine::CrashReports reports(dataDir);
    if (reports.Waiting().empty()) return 0;
    engine::AnalyticsOutbox outbox(dataDir / engine::AnalyticsOutbox::kFileName);
    ReplayLibrary library(dataDir);
    return reports.Collect(outbox, [&](const engine::CrashRecord& record) {
      // Caught inside the callback, so a bad replay costs only itself; the outer catch would
      // abandon the whole collection and return 0.
      try {
        KeepReplay(library, record);
      } catch (const std::exception& e) {
        engine::Log::Warning("the replay of crash {} could not be kept: {}", record.id, e.what());
      }
    });
  } catch (const std::exception& e) {
    engine::Log::Error("the crash records of earlier runs were not sent: {}", e.what());
    return 0;
  }
}

CrashReporting::CrashReporting(const std::filesystem::path& dataDir)
    : _session(fmt::format("run-{}-{}", NowUnixNano(), ::getpid())) {
  try {
    engine::crash::Install(dataDir, BuildId());
  } catch (const std::exception& e) {
    engine::Log::Warning("crashes of this run will leave no record: {}", e.what());
  }
  // Tried apart from the handlers: either can fail and leave the other working.
  try {
    _outbox = std::make_unique<engine::AnalyticsOutbox>(dataDir / engine::AnalyticsOutbox::kFileName);
  } catch (const std::exception& e) {
    engine::Log::Warning("exceptions of this run will not be reported: {}", e.what());
    return;
  }
  // Log::Exception writes "type: message".
  _logged = engine::Log::MessageReceived().Subscribe(std::function<void(const std::string&, const std::string&, engine::LogType)>(
      [this](const std::string& text, const std::string& stack, engine::LogType type) {
        if (type != engine::LogType::Exception) return;
        // Splits at the first separator: "IoError: disk: full" gives type "IoError" and message
        // "disk: full". Without one the type is "unknown" and the whole text is the message.
        const std::size_t colon = text.find(": ");
        std::vector<engine::AnalyticsParam> params;
        params.emplace_back("exception.type", colon == std::string::npos ? std::string("unknown") : text.substr(0, colon));
        params.emplace_back("exception.message", colon == std::string::npos ? text : text.substr(colon + 2));
        params.emplace_back("exception.stacktrace", stack);
        params.emplace_back("swayshot.build.id", std::string(BuildId()));
        try {
          _outbox->Add(NowUnixNano(), _session, engine::kCaughtExceptionEventName, engine::otlp::Attributes(params));
          _outbox->Commit(100000);
        } catch (const std::exception&) {
          // The outbox is unusable: the line is in the log already, and logging here would loop.
        }
      }));
}

CrashReporting::~CrashReporting() {
  // The callback holds this object's pointer, so it must go before the members do. A null outbox
  // means the constructor returned before subscribing.
  if (_outbox) engine::Log::MessageReceived().Unsubscribe(_logged);
  engine::crash::Uninstall();
}

}  // namespace app
