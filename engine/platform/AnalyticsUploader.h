#pragma once
// The analytics uploader: a background thread that keeps the outbox's journal short (the main
// loop's commits never wait for the disk) and, with a collector configured, sends the oldest
// records to it in batches (OTLP/HTTP, JSON) and deletes a batch only after a 2xx answer. Refused
// connections, time-outs and the answers a collector asks to be retried (429, 502, 503, 504)
// keep the batch and wait: Retry-After when the collector gives it, else an exponential
// back-off with jitter. Any other answer stops the uploads of this run and leaves every
// record in the outbox. The thread touches nothing but its own outbox connection and the
// network; it reports through Status(), which the main loop reads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "engine/platform/AnalyticsTypes.h"

namespace engine {

struct AnalyticsUploadStatus {
  std::uint64_t sentRecords = 0;
  std::uint64_t sentBatches = 0;
  std::uint64_t rejectedRecords = 0;  // accepted by the collector but reported as rejected
  std::uint64_t failedAttempts = 0;
  long lastHttpStatus = 0;    // 0: no answer
  std::string lastError;      // of the last attempt; empty once a batch went through
  double retryInSeconds = 0;  // the wait after the last failure
  bool stopped = false;       // an answer that must not be retried ended the uploads
  std::uint64_t version = 0;  // changes with every update
};

class AnalyticsUploader {
 public:
  // Opens a connection of its own to the outbox file and starts the thread.
  AnalyticsUploader(std::filesystem::path outboxFile, AnalyticsSettings settings);
  // Stops the thread, abandoning a request in flight (its batch stays in the outbox).
  ~AnalyticsUploader();
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // New records were committed.
  void Wake();
  AnalyticsUploadStatus Status() const;

  // Seconds to wait before the `failures`-th retry: min(max, initial * 2^(failures-1)),
  // scaled by a jitter factor in [0.5, 1], with initial and max held to the settings' ranges
  // and never below AnalyticsSettings::kMinRetrySeconds, whatever the settings say.
  static double BackOff(const AnalyticsSettings& settings, std::uint32_t failures, double jitter);
  // A Retry-After value (delay seconds or an HTTP date) as seconds from `now`; negative when
  // there is none or it cannot be read.
  static double RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now);

 private:
  void Run();
  // Waits until `deadline` or a stop (new records do not cut a back-off short).
  void Sleep(std::chrono::steady_clock::time_point deadline);
  template <class F>
  void Update(F&& change);

  std::filesystem::path _file;
  AnalyticsSettings _settings;
  mutable std::mutex _mutex;
  std::condition_variable _cv;
  bool _stop = false;
  std::atomic<bool> _cancel{false};
  bool _woken = true;  // records of an earlier run go out at once
  AnalyticsUploadStatus _status;
  std::thread _thread;
};

}  // namespace engine
