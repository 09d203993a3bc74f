// The desktop backend of the analytics uploader: a thread of its own, libcurl for the posts.

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/AnalyticsUploadRules.h"
#include "engine/platform/AnalyticsUploader.h"
#include "engine/platform/OtlpJson.h"

namespace engine {

namespace {

using upload::Answer;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// libcurl calls this once per header line. Names are compared in lower case because HTTP header
// names ignore case; the status line has no colon and falls through.
std::size_t Header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* answer = static_cast<Answer*>(user);
  const std::string line(data, size * n);
  const auto colon = line.find(':');
  if (colon != std::string::npos && Lower(line.substr(0, colon)) == "retry-after") {
    std::string v = line.substr(colon + 1);
    const auto b = v.find_first_not_of(" \t");
    const auto e = v.find_last_not_of(" \t\r\n");
    // "Retry-After: 120\r\n" leaves " 120\r\n" in v, so b is 1, e is 3 and the result is "120". A
    // blank value gives an empty string.
    answer->retryAfter = b == std::string::npos ? "" : v.substr(b, e - b + 1);
  }
  return size * n;
}

std::size_t Body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* answer = static_cast<Answer*>(user);
  // A collector's answer is small; anything past this is of no interest.
  if (answer->body.size() < 64 * 1024) answer->body.append(data, std::min<std::size_t>(size * n, 64 * 1024));
  // The full size is returned even when the data was dropped, since libcurl takes a smaller count
  // as a write error and ends the transfer.
  return size * n;
}

// A non-zero result makes libcurl abort the transfer, which is how the destructor's _cancel
// reaches a request in flight.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// Blocks until the transfer ends. A server's refusal such as 503 is still CURLE_OK here and
// arrives in status; error is filled only when the transfer itself failed.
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
  // libcurl keeps this pointer and does not copy the data, so body must stay unchanged until the
  // transfer is over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.requestTimeoutSeconds * 1000));
  // Connecting gets at most 10 seconds of the whole: a 30 second timeout gives 30000 ms in all and
  // 10000 ms to connect, while 2.5 seconds gives 2500 ms for both.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(settings.requestTimeoutSeconds, 10.0) * 1000));
  // Keeps libcurl from using signals for timeouts, which would affect the whole process from this
  // worker thread.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "swayshot/0.1");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &a);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &a);
  // Progress is called only while this option is 0; without it a transfer could not be cancelled.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
  } else {
    // The buffer holds the more detailed message, but libcurl may leave it empty, hence the
    // general text as a fallback.
    a.error = errorText[0] ? errorText : curl_easy_strerror(rc);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return a;
}

}  // namespace

// State shared between the owner and the worker thread. _mutex guards _stop, _woken and _status;
// _cancel is atomic because Progress reads it without the lock. _file and _settings are set before
// the thread starts.
struct AnalyticsUploader::Impl {
  std::filesystem::path _file;
  AnalyticsSettings _settings;
  mutable std::mutex _mutex;
  std::condition_variable _cv;
  bool _stop = false;
  std::atomic<bool> _cancel{false};
  bool _woken = true;  // records of an earlier run go out at once
  AnalyticsUploadStatus _status;
  std::thread _thread;

  void Run();
  // Waits until `deadline` or a stop (new records do not cut a back-off short).
  void Sleep(std::chrono::steady_clock::time_point deadline);
  // Changes the status and its version under one lock, so Status() never returns a half-made
  // change. The callback must not lock _mutex itself, as it is not recursive.
  template <class F>
  void Update(F&& change) {
    std::lock_guard lock(_mutex);
    change(_status);
    ++_status.version;
  }
};

AnalyticsUploader::AnalyticsUploader(std::filesystem::path outboxFile, AnalyticsSettings settings) : _impl(new Impl) {
  _impl->_file = std::move(outboxFile);
  _impl->_settings = std::move(settings);
  // Started last, when the file and settings are in place. The thread holds a plain pointer to
  // Impl, which stays valid because the destructor joins before _impl goes.
  _impl->_thread = std::thread([impl = _impl.get()] { impl->Run(); });
}

AnalyticsUploader::~AnalyticsUploader() {
  _impl->_cancel = true;  // cuts a transfer in flight short
  {
    // Setting the flag under the lock keeps the worker from missing the notification between
    // testing its condition and going to sleep.
    std::lock_guard lock(_impl->_mutex);
    _impl->_stop = true;
  }
  _impl->_cv.notify_all();
  if (_impl->_thread.joinable()) _impl->_thread.join();
}

// The flag remembers a call made while the worker is busy; several calls before it looks again
// merge into one pass.
void AnalyticsUploader::Wake() {
  {
    std::lock_guard lock(_impl->_mutex);
    _impl->_woken = true;
  }
  _impl->_cv.notify_all();
}

AnalyticsUploadStatus AnalyticsUploader::Status() const {
  std::lock_guard lock(_impl->_mutex);
  return _impl->_status;
}

void AnalyticsUploader::Pump() {}

// The static makes curl_global_init run once, even with several threads calling; later calls
// report that first result. Empty means success.
std::string upload::StartNetworkLibrary() {
  static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
  return ready == CURLE_OK ? std::string() : curl_easy_strerror(ready);
}

// curl_getdate gives -1 for text it cannot read, and this passes on as -1.
double upload::HttpDateSeconds(const std::string& value) {
  const time_t at = curl_getdate(value.c_str(), nullptr);
  return at < 0 ? -1 : static_cast<double>(at);
}

void AnalyticsUploader::Impl::Sleep(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(_mutex);
  _cv.wait_until(lock, deadline, [&] { return _stop; });
}

// The worker's loop: wait for a wake, then send batches, oldest first, until the outbox is empty,
// an answer forbids more, or a stop comes. The outbox is local to this function, so only this
// thread uses it.
void AnalyticsUploader::Impl::Run() {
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
      // Cleared before the outbox is read, so a Wake during the pass sets it again and causes
      // another pass.
      _woken = false;
    }
    try {
      // Opened inside the try, so a failure to open gets the same back-off as a failed read.
      if (!outbox) outbox = std::make_unique<AnalyticsOutbox>(_file);
      checkpoint();
      // Without an address, or after a refusal, records are kept and checkpointed on each wake but
      // not posted.
      if (url.empty() || refused) continue;
      for (;;) {
        if (stopping()) break;
        checkpoint();  // also through an outage
        const auto batch = outbox->Oldest(_settings.batchSize);
        if (batch.empty()) break;
        const std::string body = otlp::LogsRequest(batch, outbox->Properties(), _settings);
        Answer a = Post(url, body, _settings, _cancel);
        // Comes before the answer is examined, so a cut-off transfer is not counted as a failure
        // and its batch stays in the outbox.
        if (_cancel) break;
        if (upload::Sent(a)) {
          // Records leave the outbox only once they count as sent; a batch that ends with id 9 is
          // deleted up to 9.
          outbox->DeleteThrough(batch.back().id);
          checkpoint();
        }
        upload::Next next = upload::Next::Stop;
        double wait = 0;
        Update([&](AnalyticsUploadStatus& s) {
          // Update runs the callback before it returns, so next and wait are set when they are
          // read below.
          next = upload::TakeAnswer(a, batch.size(), _settings, failures, jitter(random), s, wait);
        });
        if (next == upload::Next::SendMore) continue;
        if (next == upload::Next::Stop) {
          refused = true;
          break;
        }
        Sleep(std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait)));
      }
    } catch (const std::exception& e) {
      // The outbox could not be read or updated (disk full, locked for too long): try again
      // later with the same back-off as a network failure.
      double wait = 0;
      // Dropping the outbox makes the next pass open the file afresh.
      outbox.reset();
      Update([&](AnalyticsUploadStatus& s) { wait = upload::OutboxFailure(e.what(), _settings, failures, jitter(random), s); });
      Sleep(std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(wait)));
      std::lock_guard lock(_mutex);
      // Makes the next pass start without a Wake. The lock is taken only after Sleep, which locks
      // the same mutex.
      _woken = true;
    }
  }
}

}  // namespace engine
