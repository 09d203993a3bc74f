// The desktop backend of the HTTP client: libcurl, one worker thread per transfer.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/LocalFetch.h"

namespace engine {

namespace {

// Both the constructor and Fetch come through here, since Fetch needs no client and can run on
// several threads at once.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t limit;
  bool tooLarge = false;
};

// Returning fewer bytes than offered makes curl fail the transfer; tooLarge lets Fetch tell this
// from other write errors. With a limit of 100 and 90 bytes held, a chunk of 10 is taken and one
// of 11 refused.
std::size_t Write(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  if (sink->body->size() + bytes > sink->limit) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, bytes);
  return bytes;
}

// A non-zero result ends the transfer with CURLE_ABORTED_BY_CALLBACK, which Fetch reports as
// cancelled. With a null flag the transfer runs on.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

// Blocks the calling thread until the transfer ends, which is why Get runs it on a worker.
HttpResponse HttpClient::Fetch(const std::string& url, const HttpOptions& options, const std::atomic<bool>* cancel) {
  using namespace local_fetch;
  if (!HasScheme(url)) return ReadLocalFile(url, options);
  // Local files are read here rather than by curl, which would wait on a FIFO for ever.
  if (url.size() > 7 && url.compare(0, 7, "file://") == 0) {
    if (std::string path = FileUrlPath(url); !path.empty()) {
      HttpResponse r = ReadLocalFile(path, options);
      r.url = url;
      return r;
    }
  }
  GlobalInit();
  HttpResponse r;
  r.url = url;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "cannot start a transfer";
    return r;
  }
  Sink sink{&r.body, options.maxBodyBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A server must never be able to send us to a local file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals and threads do not mix
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "swayshot/0.1");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // curl calls Progress only with this switched off; otherwise a cancelled transfer would run on
  // to its end or timeout.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.statusCode);
  curl_easy_cleanup(curl);

  if (code != CURLE_OK) {
    // Part of the body may have arrived before the failure; the caller gets none of it.
    r.body.clear();
    if (sink.tooLarge)
      r.error = "the response is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    else if (code == CURLE_ABORTED_BY_CALLBACK)
      r.error = "cancelled";
    else
      r.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return r;
  }
  // To curl an error status is still a completed transfer, so it is sorted out here. The body is
  // kept for the caller to read.
  if (r.statusCode >= 400) {
    r.result = HttpResponse::Result::ProtocolError;
    r.error = "HTTP " + std::to_string(r.statusCode);
    return r;
  }
  r.result = HttpResponse::Result::Success;
  return r;
}

struct HttpClient::Impl {
  // Owned jointly by the client, its workers and the functions they post, so it is still there
  // when one of these runs after the client is gone.
  struct Shared {
    std::atomic<bool> cancelled{false};
    bool alive = true;  // main thread only
  };
  // The flag has its own allocation because the worker sets it while the Transfer may move within
  // the vector.
  struct Transfer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  Impl(World& w, HttpOptions o) : world(w), options(std::move(o)) {}

  World& world;
  HttpOptions options;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();
  mutable std::mutex mutex;
  std::vector<Transfer> transfers;

  void Reap();
};

HttpClient::HttpClient(World& world, HttpOptions options) : _impl(std::make_unique<Impl>(world, std::move(options))) {
  GlobalInit();
}

// Cancels before joining, so workers give up at their next Progress call. They hold a raw pointer
// to the World, so they must have ended before this returns. The list is swapped out to join
// without holding the mutex, and completions already posted find alive false and do nothing.
HttpClient::~HttpClient() {
  _impl->shared->cancelled = true;
  _impl->shared->alive = false;
  std::vector<Impl::Transfer> transfers;
  {
    std::lock_guard lock(_impl->mutex);
    transfers.swap(_impl->transfers);
  }
  for (auto& t : transfers)
    if (t.thread.joinable()) t.thread.join();
}

void HttpClient::Impl::Reap() {
  std::lock_guard lock(mutex);
  for (auto it = transfers.begin(); it != transfers.end();) {
    if (it->finished->load()) {
      // Setting finished is the worker's last step, so this join hardly waits although the mutex
      // is held.
      it->thread.join();
      it = transfers.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t HttpClient::InFlight() const {
  std::lock_guard lock(_impl->mutex);
  std::size_t n = 0;
  for (auto& t : _impl->transfers)
    if (!t.finished->load()) ++n;
  return n;
}

// The worker gets copies of what it needs and does not touch the client. Threads that have
// finished are joined at the next Get or in the destructor.
void HttpClient::Get(std::string url, Completion done) {
  _impl->Reap();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto shared = _impl->shared;
  World* world = &_impl->world;
  HttpOptions options = _impl->options;
  std::thread worker([url = std::move(url), done = std::move(done), shared, world, options, finished]() mutable {
    auto response = std::make_shared<HttpResponse>(Fetch(url, options, &shared->cancelled));
    if (!shared->cancelled) {
      world->Post([shared, response, done = std::move(done)] {
        // The client may have been destroyed between the post and this call.
        if (shared->alive) done(*response);
      });
    }
    // Set whether or not done has run, so InFlight can reach zero before the completion is called.
    finished->store(true);
  });
  std::lock_guard lock(_impl->mutex);
  _impl->transfers.push_back({std::move(worker), std::move(finished)});
}

}  // namespace engine
