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

<<<<<<< HEAD
// NaN reads as the floor.
double Clamp(double v, double lo, double hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

struct Answer {
  long status = 0;  // 0: no answer
  std::string error;
  std::string retryAfter;
  std::string body;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::size_t Header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* answer = static_cast<Answer*>(user);
  const std::string line(data, size * n);
  const auto colon = line.find(':');
  if (colon != std::string::npos && Lower(line.substr(0, colon)) == "retry-after") {
    std::string v = line.substr(colon + 1);
    const auto b = v.find_first_not_of(" \t");
    const auto e = v.find_last_not_of(" \t\r\n");
    answer->retryAfter = b == std::string::npos ? "" : v.substr(b, e - b + 1);
  }
  return size * n;
}

std::size_t Body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* answer = static_cast<Answer*>(user);
  // A collector's answer is small; anything past this is of no interest.
  if (answer->body.size() < 64 * 1024) answer->body.append(data, std::min<std::size_t>(size * n, 64 * 1024));
  return size * n;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

Answer Post(const std::string& url, const std::string& body, const AnalyticsSettings& settings, const std::atomic<bool>& cancel) {
  Answer a;
  CURL* curl = curl_easy_init();
  if (!curl) {
    a.error = "cannot start a transfer";
    return a;
  }
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  for (const auto& [name, value] : settings.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // a redirect would resend the headers elsewhere
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  const double timeout = Clamp(settings.requestTimeoutSeconds, AnalyticsSettings::kMinRequestTimeoutSeconds,
                               AnalyticsSettings::kMaxRequestTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(timeout, 10.0) * 1000));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "swayshot/0.1");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &a);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
  } else {
    a.error = errorText[0] ? errorText : curl_easy_strerror(rc);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return a;
}

// Every wait passes through here, whatever the settings hold: never below the floor (no
// settings file can make the uploader flood a collector), never beyond a day.
std::chrono::steady_clock::duration Wait(double seconds) {
  const double s = Clamp(seconds, AnalyticsSettings::kMinRetrySeconds, AnalyticsSettings::kMaxRetrySeconds);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

=======
>>>>>>> web
bool Retryable(long status) { return status == 0 || status == 429 || status == 502 || status == 503 || status == 504; }

// partialSuccess.rejectedLogRecords of a 2xx answer (an int64 written as a string or a number).
std::uint64_t Rejected(const std::string& body) {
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
  const double exponent = std::min<double>(failures > 0 ? failures - 1 : 0, 60);
  const double initial = Clamp(s.retryInitialSeconds, AnalyticsSettings::kMinRetrySeconds, AnalyticsSettings::kMaxRetrySeconds);
  const double ceiling = Clamp(s.retryMaxSeconds, initial, AnalyticsSettings::kMaxRetrySeconds);
  const double base = std::min(ceiling, initial * std::pow(2.0, exponent));
  return std::max(base * Clamp(jitter, 0.5, 1.0), AnalyticsSettings::kMinRetrySeconds);
}

double AnalyticsUploader::RetryAfterSeconds(const std::string& value, std::chrono::system_clock::time_point now) {
  if (value.empty()) return -1;
  if (std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    if (value.size() > 9) return kMaxRetryAfterSeconds;
    return std::min<double>(std::stod(value), kMaxRetryAfterSeconds);
  }
  const double at = upload::HttpDateSeconds(value);
  if (at < 0) return -1;
  const double delta = at - std::chrono::duration<double>(now.time_since_epoch()).count();
  return std::clamp(delta, 0.0, kMaxRetryAfterSeconds);
}

namespace upload {

Next TakeAnswer(const Answer& a, std::size_t records, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                AnalyticsUploadStatus& s, double& wait) {
  wait = 0;
  if (Sent(a)) {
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
  if (!Retryable(a.status)) {
    s.stopped = true;
    return Next::Stop;
  }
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

<<<<<<< HEAD
void AnalyticsUploader::Run() {
  const std::string url = _settings.LogsUrl();
  std::unique_ptr<AnalyticsOutbox> outbox;
  std::mt19937_64 random{std::random_device{}()};
  std::uniform_real_distribution<double> jitter(0.5, 1.0);
  std::uint32_t failures = 0;
  bool refused = false;  // an answer that must not be retried: no more uploads this run
  auto checkpointed = std::chrono::steady_clock::now();
  // At most once a second: each one waits for the disk.
  const auto checkpoint = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - checkpointed < std::chrono::seconds(1)) return;
    outbox->Checkpoint();
    checkpointed = now;
  };
  const auto stopping = [&] {
    std::lock_guard lock(_mutex);
    return _stop;
  };
  while (!stopping()) {
    {
      std::unique_lock lock(_mutex);
      _cv.wait(lock, [&] { return _stop || _woken; });
      if (_stop) break;
      _woken = false;
    }
    try {
      if (!outbox) outbox = std::make_unique<AnalyticsOutbox>(_file);
      checkpoint();
      if (url.empty() || refused) continue;
      for (;;) {
        if (stopping()) break;
        checkpoint();  // also through an outage
        const auto batch = outbox->Oldest(_settings.batchSize);
        if (batch.empty()) break;
        const std::string body = otlp::LogsRequest(batch, outbox->Properties(), _settings);
        Answer a = Post(url, body, _settings, _cancel);
        if (_cancel) break;
        if (a.status >= 200 && a.status < 300) {
          outbox->DeleteThrough(batch.back().id);
          checkpoint();
          failures = 0;
          const std::uint64_t rejected = Rejected(a.body);
          Update([&](AnalyticsUploadStatus& s) {
            s.sentRecords += batch.size();
            ++s.sentBatches;
            s.rejectedRecords += rejected;
            s.lastHttpStatus = a.status;
            s.lastError.clear();
            s.retryInSeconds = 0;
          });
          continue;
        }
        const std::string what = a.status ? "HTTP " + std::to_string(a.status) : a.error;
        if (!Retryable(a.status)) {
          Update([&](AnalyticsUploadStatus& s) {
            ++s.failedAttempts;
            s.lastHttpStatus = a.status;
            s.lastError = what;
            s.stopped = true;
          });
          refused = true;
          break;
        }
        ++failures;
        double wait = RetryAfterSeconds(a.retryAfter, std::chrono::system_clock::now());
        // "Retry-After: 0" must not turn into a busy loop against the collector.
        if (wait >= 0)
          wait = Clamp(std::max(wait, _settings.retryInitialSeconds), AnalyticsSettings::kMinRetrySeconds,
                       AnalyticsSettings::kMaxRetrySeconds);
        else
          wait = BackOff(_settings, failures, jitter(random));
        Update([&](AnalyticsUploadStatus& s) {
          ++s.failedAttempts;
          s.lastHttpStatus = a.status;
          s.lastError = what;
          s.retryInSeconds = wait;
        });
        Sleep(std::chrono::steady_clock::now() + Wait(wait));
      }
    } catch (const std::exception& e) {
      // The outbox could not be read or updated (disk full, locked for too long): try again
      // later with the same back-off as a network failure.
      ++failures;
      const double wait = BackOff(_settings, failures, jitter(random));
      outbox.reset();
      Update([&](AnalyticsUploadStatus& s) {
        ++s.failedAttempts;
        s.lastError = e.what();
        s.retryInSeconds = wait;
      });
      Sleep(std::chrono::steady_clock::now() + Wait(wait));
      std::lock_guard lock(_mutex);
      _woken = true;
    }
  }
=======
double OutboxFailure(const std::string& what, const AnalyticsSettings& settings, std::uint32_t& failures, double jitter,
                     AnalyticsUploadStatus& s) {
  ++failures;
  const double wait = AnalyticsUploader::BackOff(settings, failures, jitter);
  ++s.failedAttempts;
  s.lastError = what;
  s.retryInSeconds = wait;
  return wait;
>>>>>>> web
}

}  // namespace upload

}  // namespace engine
