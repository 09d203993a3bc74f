// What every backend of the analytics uploader shares: the back-off, Retry-After and the rules
// for a collector's answer. The work itself is the backend's (desktop/ThreadedAnalyticsUploader.cpp,
// web/FrameAnalyticsUploader.cpp).

#include "engine/platform/AnalyticsUploader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/platform/AnalyticsUploadRules.h"

namespace engine {

namespace {

constexpr double kMaxRetryAfterSeconds = 3600;

// Status 0, no answer at all, is treated like the temporary server errors.
bool Retryable(long status) { return status == 0 || status == 429 || status == 502 || status == 503 || status == 504; }

// partialSuccess.rejectedLogRecords of a 2xx answer (an int64 written as a string or a number).
std::uint64_t Rejected(const std::string& body) {
  // A plain text search rather than a JSON parse: for "rejectedLogRecords": "12" it moves to the
  // colon, skips the space and the quote and reads 12. A missing key or a value without leading
  // digits gives 0.
  const auto key = body.find("\"rejectedLogRecords\"");
  if (key == std::string::npos) return 0;
  std::size_t i = body.find(':', key);
  if (i == std::string::npos) return 0;
  while (++i < body.size() && (body[i] == ' ' || body[i] == '"')) {
  }
  std::uint64_t n = 0;
  for (; i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])); ++i)
    n = n * 10 + static_cast<unsigned>(body[i] - '0');
  return n;
}

}  // namespace

double AnalyticsUploader::BackOff(const AnalyticsSettings& s, std::uint32_t failures, double jitter) {
  // Zero failures count as one, which keeps the unsigned subtraction from wrapping. The limit of
  // 60 keeps the power finite however long an outage lasts.
  const double exponent = std::min<double>(failures > 0 ? failures - 1 : 0, 60);
  // With an initial 1 and a maximum of 300, the 4th failure gives 8 seconds and the 10th gives
  // 512, cut to 300. Jitter is applied after the ceiling and can only shorten the wait, to half at
  // the least.
  const double base = std::min(s.retryMaxSeconds, s.retryInitialSeconds * std::pow(2.0, exponent));
  return base * std::clamp(jitter, 0.5, 1.0);
}

double AnalyticsUploader::RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now) {
  if (value.empty()) return -1;
  if (std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    // Long digit strings take the limit without conversion, since stod throws when a number is too
    // large for a double.
    if (value.size() > 9) return kMaxRetryAfterSeconds;
    return std::min<double>(std::stod(value), kMaxRetryAfterSeconds);
  }
  const double at = upload::HttpDateSeconds(value);
  if (at < 0) return -1;
  const double delta = at - std::chrono::duration<double>(now.time_since_epoch()).count();
  // A date already past gives 0, not a negative number, because callers read negative as no usable
  // value. A date 90 seconds ahead gives 90 and one two hours ahead gives 3600.
  return std::clamp(delta, 0.0, kMaxRetryAfterSeconds);
}

namespace upload {

Next TakeAnswer(const Answer& a, std::size_t records, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                AnalyticsUploadStatus& s, double& wait) {
  wait = 0;
  if (Sent(a)) {
    // The next failure starts again from the shortest back-off.
    failures = 0;
    s.sentRecords += records;
    ++s.sentBatches;
    s.rejectedRecords += Rejected(a.body);
    s.lastHttpStatus = a.status;
    s.lastError.clear();
    s.retryInSeconds = 0;
    return Next::SendMore;
  }
  const std::string what = a.status ? "HTTP " + std::to_string(a.status) : a.error;
  ++s.failedAttempts;
  s.lastHttpStatus = a.status;
  s.lastError = what;
  // A final answer leaves `failures` and `wait` alone; only the stopped flag and the error tell
  // the story.
  if (!Retryable(a.status)) {
    s.stopped = true;
    return Next::Stop;
  }
  // Counted before BackOff is called, so a first failure arrives there as 1 and waits the initial
  // time. It rises even when Retry-After sets the wait, which may then exceed retryMaxSeconds.
  ++failures;
  wait = AnalyticsUploader::RetryAfterSeconds(a.retryAfter, std::chrono::system_clock::now());
  // "Retry-After: 0" must not turn into a busy loop against the collector.
  if (wait >= 0)
    wait = std::max(wait, settings.retryInitialSeconds);
  else
    wait = AnalyticsUploader::BackOff(settings, failures, jitter);
  s.retryInSeconds = wait;
  return Next::Wait;
}

// When the caller passes the same `failures` as to TakeAnswer, storage and network failures
// lengthen one shared back-off. lastHttpStatus keeps its earlier value, as no request was answered
// here.
double OutboxFailure(const std::string& what, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                     AnalyticsUploadStatus& s) {
  ++failures;
  const double wait = AnalyticsUploader::BackOff(settings, failures, jitter);
  ++s.failedAttempts;
  s.lastError = what;
  s.retryInSeconds = wait;
  return wait;
}

}  // namespace upload

}  // namespace engine
