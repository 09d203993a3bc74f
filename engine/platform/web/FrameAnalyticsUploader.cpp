// The web backend of the analytics uploader: a page has no thread for it, so the frame loop
// drives it (Pump, every frame) and the browser's fetch sends the batches asynchronously. The
// rules are the desktop's (AnalyticsUploadRules.h): the journal kept short, the oldest records
// first, a batch deleted only after a 2xx answer, Retry-After or back-off on the answers worth
// retrying, and no more uploads this run after any other answer.

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/platform/AnalyticsOutbox.h"
#include "engine/platform/AnalyticsUploadRules.h"
#include "engine/platform/AnalyticsUploader.h"
#include "engine/platform/OtlpJson.h"
#include "engine/platform/StoragePaths.h"

// The browser reads HTTP dates (all three forms) as Date.parse does.
EM_JS(double, swayshot_js_http_date, (const char* text), {
  var t = Date.parse(UTF8ToString(text));
  return isNaN(t) ? -1 : t / 1000;
});

namespace engine {

using Clock = std::chrono::steady_clock;

struct AnalyticsUploader::Impl {
  std::filesystem::path file;
  AnalyticsSettings settings;
  std::string url;
  std::unique_ptr<AnalyticsOutbox> outbox;
  AnalyticsUploadStatus status;
  std::mt19937_64 random{std::random_device{}()};
  std::uniform_real_distribution<double> jitter{0.5, 1.0};
  std::uint32_t failures = 0;
  bool refused = false;
  bool woken = true;  // records of an earlier visit go out at once
  Clock::time_point waitUntil{};
  Clock::time_point checkpointed = Clock::now();
  // The batch in flight: its last record and size; the fetch holds a pointer to this object.
  emscripten_fetch_t* fetch = nullptr;
  std::int64_t batchLast = 0;
  std::size_t batchSize = 0;
  std::string body;
  std::vector<std::string> headerText;
  std::vector<const char*> headers;

  void Checkpoint(bool force) {
    const auto now = Clock::now();
    if (!force && now - checkpointed < std::chrono::seconds(1)) return;
    outbox->Checkpoint();
    checkpointed = now;
    StorageWritten();
  }
  void Wait(double seconds) {
    waitUntil = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  void OutboxFailed(const std::exception& e) {
    outbox.reset();
    Wait(upload::OutboxFailure(e.what(), settings, failures, jitter(random), status));
    woken = true;
  }
  void Send();
  void Answered(emscripten_fetch_t* f);
};

namespace {

void FetchDone(emscripten_fetch_t* f) { static_cast<AnalyticsUploader::Impl*>(f->userData)->Answered(f); }

std::string ResponseHeader(emscripten_fetch_t* f, const char* wanted) {
  const std::size_t size = emscripten_fetch_get_response_headers_length(f);
  std::string text(size + 1, '\0');
  emscripten_fetch_get_response_headers(f, text.data(), text.size());
  char** pairs = emscripten_fetch_unpack_response_headers(text.c_str());
  std::string value;
  for (char** p = pairs; p && p[0]; p += 2)
    if (strcasecmp(p[0], wanted) == 0) value = p[1] ? p[1] : "";
  if (pairs) emscripten_fetch_free_unpacked_response_headers(pairs);
  const auto b = value.find_first_not_of(" \t"), e = value.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
}

}  // namespace

void AnalyticsUploader::Impl::Send() {
  const auto batch = outbox->Oldest(settings.batchSize);
  if (batch.empty()) return;
  body = otlp::LogsRequest(batch, outbox->Properties(), settings);
  batchLast = batch.back().id;
  batchSize = batch.size();
  headerText = {"Content-Type", "application/json"};
  for (const auto& [name, value] : settings.headers) {
    headerText.push_back(name);
    headerText.push_back(value);
  }
  headers.clear();
  for (const std::string& h : headerText) headers.push_back(h.c_str());
  headers.push_back(nullptr);
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "POST");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(settings.requestTimeoutSeconds * 1000);
  attr.requestHeaders = headers.data();
  attr.requestData = body.data();
  attr.requestDataSize = body.size();
  attr.userData = this;
  attr.onsuccess = &FetchDone;
  attr.onerror = &FetchDone;
  fetch = emscripten_fetch(&attr, url.c_str());
}

void AnalyticsUploader::Impl::Answered(emscripten_fetch_t* f) {
  upload::Answer a;
  a.status = f->status;
  if (a.status == 0) a.error = f->statusText[0] ? f->statusText : "no answer (network error, refused, or not allowed by CORS)";
  a.retryAfter = ResponseHeader(f, "Retry-After");
  if (f->data && f->numBytes > 0) a.body.assign(f->data, static_cast<std::size_t>(std::min<std::uint64_t>(f->numBytes, 64 * 1024)));
  emscripten_fetch_close(f);
  fetch = nullptr;
  try {
    if (upload::Sent(a)) {
      outbox->DeleteThrough(batchLast);
      Checkpoint(false);
      StorageWritten();
    }
  } catch (const std::exception& e) {
    OutboxFailed(e);
    return;
  }
  double wait = 0;
  switch (upload::TakeAnswer(a, batchSize, settings, failures, jitter(random), status, wait)) {
    case upload::Next::SendMore:
      woken = true;
      break;
    case upload::Next::Wait:
      Wait(wait);
      woken = true;
      break;
    case upload::Next::Stop:
      refused = true;
      break;
  }
}

AnalyticsUploader::AnalyticsUploader(std::filesystem::path outboxFile, AnalyticsSettings settings)
    : _impl(std::make_unique<Impl>()) {
  _impl->file = std::move(outboxFile);
  _impl->settings = std::move(settings);
  _impl->url = _impl->settings.LogsUrl();
}

AnalyticsUploader::~AnalyticsUploader() {
  // The batch in flight stays in the outbox; its answer must not reach this object.
  if (_impl->fetch) emscripten_fetch_close(_impl->fetch);
}

void AnalyticsUploader::Wake() { _impl->woken = true; }

AnalyticsUploadStatus AnalyticsUploader::Status() const { return _impl->status; }

void AnalyticsUploader::Pump() {
  Impl& u = *_impl;
  if (u.fetch || Clock::now() < u.waitUntil || !u.woken) return;
  u.woken = false;
  try {
    if (!u.outbox) u.outbox = std::make_unique<AnalyticsOutbox>(u.file);
    u.Checkpoint(false);
    if (u.url.empty() || u.refused) return;
    u.Send();
  } catch (const std::exception& e) {
    u.OutboxFailed(e);
  }
}

// The browser's fetch needs nothing readied.
std::string upload::StartNetworkLibrary() { return {}; }

double upload::HttpDateSeconds(const std::string& value) { return swayshot_js_http_date(value.c_str()); }

}  // namespace engine
