#pragma once
// What the analytics uploader does with a collector's answer, the same on every backend: a 2xx
// answer deletes the batch and the next one goes; refused connections, time-outs and 429, 502,
// 503 and 504 keep it and wait (Retry-After when given, never less than the first back-off;
// else the back-off); any other answer stops the uploads of this run.

#include <cstddef>
#include <cstdint>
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
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT" and the two older forms) as seconds since
// 1970; negative when it cannot be read. The backend's.
double HttpDateSeconds(const std::string& value);
// Readies the backend's network library once; what went wrong, or empty.
std::string StartNetworkLibrary();

}  // namespace engine::upload
