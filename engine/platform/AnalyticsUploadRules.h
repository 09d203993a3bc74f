#pragma once
// What the analytics uploader does with a collector's answer, the same on every backend: a 2xx
// answer deletes the batch and the next one goes; refused connections, time-outs and 429, 502,
// 503 and 504 keep it and wait (Retry-After when given, never less than the first back-off;
// else the back-off; either held to the settings' range of waits); any other answer stops the uploads of this run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/platform/AnalyticsTypes.h"
#include "engine/platform/AnalyticsUploader.h"

namespace engine::upload {

struct Answer {
  long status = 0;  // 0: no answer
  std::string error;
  std::string retryAfter;
  std::string body;
};

enum class Next { SendMore, Wait, Stop };

// Whether the collector took the batch: the caller deletes it from the outbox first.
inline bool Sent(const Answer& a) { return a.status >= 200 && a.status < 300; }
// Records the answer to a batch of `records` in `status` and `failures`, and says what comes
// next; for Next::Wait, `wait` is the seconds to wait.
Next TakeAnswer(const Answer& a, std::size_t records, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                AnalyticsUploadStatus& status, double& wait);
// The outbox could not be read or updated (disk full, locked for too long): recorded, and the
// seconds to wait, as for a network failure.
double OutboxFailure(const std::string& what, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                     AnalyticsUploadStatus& status);
// Every wait of a backend passes through here, whatever the settings hold: never below
// AnalyticsSettings::kMinRetrySeconds (no settings file can make the uploader flood a
// collector), never beyond kMaxRetrySeconds; NaN reads as the floor.
double ClampWait(double seconds);
// A request's time-out, held to kMinRequestTimeoutSeconds..kMaxRequestTimeoutSeconds.
double RequestTimeoutSeconds(const AnalyticsSettings& settings);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT" and the two older forms) as seconds since
// 1970; negative when it cannot be read. The backend's.
double HttpDateSeconds(const std::string& value);
// An address as the backend's network library reads it, the reading the transfer makes, so
// that what is checked and shown is what is sent (libcurl's URL parser on the desktop, the
// browser's URL on the web). Nullopt when it does not parse or has no host.
struct UrlParts {
  std::string scheme, host, port, path;
};
std::optional<UrlParts> ParseUrl(const std::string& url);
// Readies the backend's network library once; what went wrong, or empty.
std::string StartNetworkLibrary();

}  // namespace engine::upload
