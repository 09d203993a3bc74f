#pragma once
// The analytics uploader: it keeps the outbox's journal short (the main loop's commits never
// wait for the disk) and, with a collector configured, sends the oldest
// records to it in batches (OTLP/HTTP, JSON) and deletes a batch only after a 2xx answer. Refused
// connections, time-outs and the answers a collector asks to be retried (429, 502, 503, 504)
// keep the batch and wait: Retry-After when the collector gives it, else an exponential
// back-off with jitter. Any other answer stops the uploads of this run and leaves every
// record in the outbox (AnalyticsUploadRules.h holds these rules). On the desktop a background
// thread does the work, touching nothing but its own outbox connection and the network; in a
// browser the frame loop drives it through Pump() and the browser's fetch sends. It reports
// through Status(), which the main loop reads.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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
  // Opens a connection of its own to the outbox file and starts the work (the thread).
  AnalyticsUploader(std::filesystem::path outboxFile, AnalyticsSettings settings);
  // Stops, abandoning a request in flight (its batch stays in the outbox).
  ~AnalyticsUploader();
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // New records were committed.
  void Wake();
  AnalyticsUploadStatus Status() const;
  // Does the work that is due, from the frame loop: nothing where a thread does it.
  void Pump();

  // Seconds to wait before the `failures`-th retry: min(max, initial * 2^(failures-1)),
  // scaled by a jitter factor in [0.5, 1].
  static double BackOff(const AnalyticsSettings& settings, std::uint32_t failures, double jitter);
  // A Retry-After value (delay seconds or an HTTP date) as seconds from `now`; negative when
  // there is none or it cannot be read.
  static double RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now);

  struct Impl;  // the backend's

 private:
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
