#pragma once
// The analytics client the game's analytics service stands on.
//
//   client.CheckAndFixDependenciesAsync(settings, [](AnalyticsDependencyStatus s) { ... });
//   // on a worker thread: the outbox is opened, the uploader started, the app published
//   if (AnalyticsApp* app = client.DefaultApp()) app->LogEvent("level_won", params);
//
// (On the desktop the check runs on a worker thread; in a browser it completes at the start of a
// later frame.) Every event and user property goes to the outbox in the data directory and is committed at
// the end of the frame it was logged in (the client is a world system: its render step
// commits), so closing, killing or losing the network loses nothing. With a collector
// configured a background uploader sends the records; without one they stay in the outbox.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/AnalyticsTypes.h"
#include "engine/platform/AnalyticsUploader.h"
#include "engine/platform/BackgroundWork.h"

namespace engine {

// The initialised client, handed out once the dependency check has succeeded. Main loop only.
class AnalyticsApp {
 public:
  AnalyticsApp(std::unique_ptr<AnalyticsOutbox> outbox, AnalyticsSettings settings, std::string session);
  ~AnalyticsApp();
  AnalyticsApp(const AnalyticsApp&) = delete;
  AnalyticsApp& operator=(const AnalyticsApp&) = delete;

  void LogEvent(std::string_view name, std::span<const AnalyticsParam> params);
  void SetUserProperty(std::string_view name, std::string_view value);
  // Writes what was logged since the last commit (the client does it at the end of every
  // frame) and wakes the uploader. A write the disk refuses is logged and kept for the next.
  void Commit();

  const std::string& SessionId() const { return _session; }
  const AnalyticsSettings& Settings() const { return _settings; }
  const std::filesystem::path& OutboxFile() const { return _outbox->File(); }
  // Records the cap dropped during this run (the outbox keeps the count over all runs).
  std::int64_t DroppedThisRun() const { return _dropped; }
  // Whether a collector is configured, and what its uploader reports.
  bool Uploading() const { return !_settings.LogsUrl().empty(); }
  AnalyticsUploadStatus UploadStatus() const;

 private:
  friend class AnalyticsClient;
  void StartUploader();
  void ReportUploads();

  std::unique_ptr<AnalyticsOutbox> _outbox;
  AnalyticsSettings _settings;
  std::string _session;
  std::unique_ptr<AnalyticsUploader> _uploader;
  std::int64_t _dropped = 0;
  std::string _lastCommitError;
  std::uint64_t _seenStatus = 0;
  std::string _reportedError;
  bool _reportedStop = false;
};

class AnalyticsClient : public System {
 public:
  using CheckCompletion = std::function<void(AnalyticsDependencyStatus)>;

  // The outbox goes to `dataDir` / AnalyticsOutbox::kFileName. Add it to a world with
  // world.AddSystem<AnalyticsClient>(dataDir).
  explicit AnalyticsClient(std::filesystem::path dataDir);
  // Waits for a running check, commits what is queued and stops the uploader.
  ~AnalyticsClient() override;

  // Checks the settings, opens the outbox and starts the uploader on a worker thread, then
  // publishes the app and calls `done` with the status there (not on the main loop). Once the
  // app exists, later checks complete with Available and change nothing.
  void CheckAndFixDependenciesAsync(AnalyticsSettings settings, CheckCompletion done);
  // Null until a check has succeeded; safe from any thread.
  AnalyticsApp* DefaultApp() const { return _app.load(std::memory_order_acquire); }
  const std::filesystem::path& DataDirectory() const { return _dataDir; }
  // Holds every check back while the returned lock lives, so a test can choose the moment
  // a check completes.
  std::unique_lock<std::mutex> HoldChecks() { return std::unique_lock<std::mutex>(_checkMutex); }
  // Why the last check failed, in words fit for the log (never a header value).
  std::string CheckProblem();

  // Runs a check that is due where no thread runs it (the browser).
  void OnFrameStart(World& world) override;
  // Commits the frame's events, drives the uploader where no thread does, and reports changes
  // of the upload state to the log.
  void OnRender(World& world) override;

  static AnalyticsClient* Of(const World& world) { return world.GetSystem<AnalyticsClient>(); }

 private:
  AnalyticsDependencyStatus Check(const AnalyticsSettings& settings);

  std::filesystem::path _dataDir;
  std::mutex _checkMutex;  // one check at a time
  std::unique_ptr<BackgroundWork> _checks = std::make_unique<BackgroundWork>();
  std::string _problem;
  std::unique_ptr<AnalyticsApp> _owned;  // written under _checkMutex before publishing
  std::atomic<AnalyticsApp*> _app{nullptr};
};

}  // namespace engine
