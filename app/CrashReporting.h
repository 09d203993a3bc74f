#pragma once
// Crash reports for the game program: at the start the records earlier runs left become
// analytics events (their replays kept among the replays), then this run's handlers are
// installed, and every exception the game catches and logs goes out as an ERROR event.

#include <filesystem>
#include <memory>

#include "engine/core/Event.h"

namespace engine {
class AnalyticsOutbox;
}

namespace app {

// Turns the waiting crash records into outbox events. Returns how many went; problems are
// logged, never thrown (a broken outbox must not keep the game from starting).
int SendEarlierCrashes(const std::filesystem::path& dataDir);

class CrashReporting {
 public:
  // Installs the crash handlers for this run (see engine/platform/CrashHandler.h).
  explicit CrashReporting(const std::filesystem::path& dataDir);
  // The run ended well: removes its empty record file.
  ~CrashReporting();
  CrashReporting(const CrashReporting&) = delete;
  CrashReporting& operator=(const CrashReporting&) = delete;

 private:
  std::unique_ptr<engine::AnalyticsOutbox> _outbox;
  engine::SubscriptionId _logged = 0;
  std::string _session;
};

}  // namespace app
