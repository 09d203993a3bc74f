/*
 * Opens a durable event outbox after a dependency check, then commits to it and drives its upload
 * once per rendered frame. The check builds a complete app, uploader included, and publishes it
 * through an atomic pointer; until then the render step does nothing. Logged events queue in the
 * outbox, a commit writes them and wakes the uploader, and the uploader's status comes back as log
 * lines on change. The mutex covers the check and its problem text, not the logging calls.
 */
#include "engine/platform/AnalyticsClient.h"

#include <chrono>
#include <random>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/platform/AnalyticsUploadRules.h"
#include "engine/platform/OtlpJson.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace {

// Four random 32-bit words, each padded to eight hex digits, so the id is always 32 characters:
// 0x1f becomes 0000001f.
std::string NewSessionId() {
  std::random_device rd;
  std::string id;
  for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", rd());
  return id;
}

std::int64_t NowUnixNano() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// --- AnalyticsApp ---------------------------------------------------------------------------

AnalyticsApp::AnalyticsApp(std::unique_ptr<AnalyticsOutbox> outbox, AnalyticsSettings settings, std::string session)
    : _outbox(std::move(outbox)), _settings(std::move(settings)), _session(std::move(session)) {}

// The commit comes first because it may wake the uploader, which must still exist then.
AnalyticsApp::~AnalyticsApp() {
  Commit();
  _uploader.reset();
}

void AnalyticsApp::StartUploader() {
  // Also without a collector: it keeps the journal short.
  _uploader = std::make_unique<AnalyticsUploader>(_outbox->File(), _settings);
}

// The time is taken here, not at the commit, so events of one frame keep their own times.
void AnalyticsApp::LogEvent(std::string_view name, std::span<const AnalyticsParam> params) {
  _outbox->Add(NowUnixNano(), _session, name, otlp::Attributes(params));
}

void AnalyticsApp::SetUserProperty(std::string_view name, std::string_view value) { _outbox->SetProperty(name, value); }

void AnalyticsApp::Commit() {
  if (_outbox->Queued() == 0) return;
  try {
    const std::size_t written = _outbox->Commit(_settings.maxOutboxRecords);
    _lastCommitError.clear();
    if (const std::int64_t dropped = _outbox->LastCommitDropped(); dropped > 0) {
      // Tested before the sum grows, so only the first drop of a run warns: drops of 3 and then 2
      // give one warning and a total of 5.
      if (_dropped == 0)
        Log::Warning("analytics: the outbox holds its limit of {} records; the oldest are being dropped",
                     _settings.maxOutboxRecords);
      _dropped += dropped;
    }
    if (written) {
      StorageWritten();
      if (_uploader) _uploader->Wake();
    }
  } catch (const AnalyticsOutboxError& e) {
    // Kept in memory and written with the next frame's commit.
    if (_lastCommitError != e.what()) Log::Error("analytics: events not saved yet: {}", e.what());
    // Remembered so that a failure repeating every frame is logged once; a successful commit
    // clears it, and the same error is then logged anew.
    _lastCommitError = e.what();
  }
}

AnalyticsUploadStatus AnalyticsApp::UploadStatus() const { return _uploader->Status(); }

void AnalyticsApp::ReportUploads() {
  const AnalyticsUploadStatus s = _uploader->Status();
  if (s.version == _seenStatus) return;
  _seenStatus = s.version;
  const std::string where = RedactUrl(_settings.LogsUrl());
  if (s.stopped) {
    if (!_reportedStop)
      Log::Error(
          "analytics: the collector at {} refused the events ({}); they stay in the outbox and uploads stop until the next start",
          where, s.lastError);
    _reportedStop = true;
  } else if (!s.lastError.empty() && s.lastError != _reportedError) {
    Log::Warning("analytics: could not send events to {} ({}); retrying in {:.1f} s", where, s.lastError, s.retryInSeconds);
  } else if (s.lastError.empty() && !_reportedError.empty()) {
    Log::Info("analytics: the collector at {} takes events again", where);
  }
  // Set last, since the branches above compare with the previous error: the same error twice warns
  // once, and an empty one after it logs the recovery.
  _reportedError = s.lastError;
}

// --- AnalyticsClient ------------------------------------------------------------------------

AnalyticsClient::AnalyticsClient(std::filesystem::path dataDir) : _dataDir(std::move(dataDir)) {}

AnalyticsClient::~AnalyticsClient() {
  // Must go first: a running check uses this object and may still publish an app.
  _checks.reset();  // waits for a running check
  _app.store(nullptr, std::memory_order_release);
  _owned.reset();  // commits and stops the uploader
}

void AnalyticsClient::CheckAndFixDependenciesAsync(AnalyticsSettings settings, CheckCompletion done) {
  _checks->Start([this, settings = std::move(settings), done = std::move(done)] {
    const AnalyticsDependencyStatus status = Check(settings);
    // Check has released the mutex by now, so the callback can call CheckProblem without deadlock.
    if (done) done(status);
  });
}

AnalyticsDependencyStatus AnalyticsClient::Check(const AnalyticsSettings& given) {
  std::lock_guard lock(_checkMutex);
  if (_owned) return AnalyticsDependencyStatus::Available;
  AnalyticsSettings settings;
  try {
    settings = given.WithEnvironment();
  } catch (const std::invalid_argument& e) {
    _problem = std::string(AnalyticsSettings::kHeadersVariable) + ": " + e.what();
    return AnalyticsDependencyStatus::UnavailableInvalidSettings;
  }
  // The assignment also wipes the text of an earlier failed check.
  if (_problem = settings.Problem(); !_problem.empty()) return AnalyticsDependencyStatus::UnavailableInvalidSettings;
  if (!settings.endpoint.empty()) {
    if (_problem = upload::StartNetworkLibrary(); !_problem.empty()) return AnalyticsDependencyStatus::UnavailableNetworkLibrary;
  }
  if (_dataDir.empty()) {
    _problem = "no data directory for the outbox";
    return AnalyticsDependencyStatus::UnavailableStorage;
  }
  std::unique_ptr<AnalyticsOutbox> outbox;
  try {
    outbox = std::make_unique<AnalyticsOutbox>(_dataDir / AnalyticsOutbox::kFileName, AnalyticsOutbox::Mode::ReadWriteNoCheckpoint);
  } catch (const AnalyticsOutboxError& e) {
    _problem = e.what();
    return AnalyticsDependencyStatus::UnavailableStorage;
  }
  auto app = std::make_unique<AnalyticsApp>(std::move(outbox), std::move(settings), NewSessionId());
  app->StartUploader();
  _owned = std::move(app);
  // Published last: the release store pairs with the acquire load in DefaultApp, so a reader that
  // sees the app also sees its uploader, which UploadStatus and ReportUploads use without a null
  // test.
  _app.store(_owned.get(), std::memory_order_release);
  return AnalyticsDependencyStatus::Available;
}

std::string AnalyticsClient::CheckProblem() {
  // Waits for a check in progress, which holds this mutex throughout.
  std::lock_guard lock(_checkMutex);
  return _problem;
}

void AnalyticsClient::OnFrameStart(World&) { _checks->Pump(); }

void AnalyticsClient::OnRender(World&) {
  if (AnalyticsApp* app = DefaultApp()) {
    app->Commit();
    app->_uploader->Pump();
    app->ReportUploads();
  }
}

}  // namespace engine
