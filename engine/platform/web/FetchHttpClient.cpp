// The web backend of the HTTP client: the browser's fetch through emscripten_fetch, on the main
// thread and asynchronous; its completion is handed to the main loop (World::Post) as on the
// desktop. The browser checks certificates and follows redirects (http and https only) itself.
// Local paths and file:// addresses read the page's own file system.

#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/HttpClient.h"
#include "engine/platform/LocalFetch.h"

namespace engine {

namespace {

// One transfer's state, on the heap because Get returns before the answer comes. It has its own
// copies of the address and limit, so it can finish after the client is gone.
struct Request {
  std::string url;
  HttpClient::Completion done;
  std::size_t maxBodyBytes = 0;
  World* world = nullptr;
  std::shared_ptr<bool> alive;  // the client's
  emscripten_fetch_t* fetch = nullptr;
};

// Both callbacks end here. The unique_ptr takes back the Request that Get released into userData,
// so every path out frees it, and it must run only once per fetch.
void Finish(emscripten_fetch_t* fetch, bool transferred) {
  std::unique_ptr<Request> request(static_cast<Request*>(fetch->userData));
  auto response = std::make_shared<HttpResponse>();
  response->url = request->url;
  response->statusCode = fetch->status;
  // Status 0 means that no HTTP answer came. The size is tested before the status, so a 404 whose
  // body exceeds the limit reports the size, not the 404.
  if (!transferred && fetch->status == 0) {
    response->error = fetch->statusText[0] ? fetch->statusText : "no answer (network error, refused, or not allowed by CORS)";
  } else if (static_cast<std::size_t>(fetch->numBytes) > request->maxBodyBytes) {
    response->error = "the response is larger than " + std::to_string(request->maxBodyBytes) + " bytes";
  } else if (fetch->status >= 400) {
    response->result = HttpResponse::Result::ProtocolError;
    response->error = "HTTP " + std::to_string(fetch->status);
  } else {
    response->body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    response->result = HttpResponse::Result::Success;
  }
  // Closing frees the fetch and its data, so the body has to be copied into the response before
  // this.
  emscripten_fetch_close(fetch);
  // Tested before world is touched, and again inside the posted call, since the client may be
  // destroyed between the two.
  if (!*request->alive) return;
  auto alive = request->alive;
  request->world->Post([alive, response, done = std::move(request->done)] {
    if (*alive) done(*response);
  });
}

void Succeeded(emscripten_fetch_t* fetch) { Finish(fetch, true); }
void Failed(emscripten_fetch_t* fetch) { Finish(fetch, false); }

}  // namespace

struct HttpClient::Impl {
  Impl(World& w, HttpOptions o) : world(w), options(std::move(o)) {}

  World& world;
  HttpOptions options;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

HttpClient::HttpClient(World& world, HttpOptions options) : _impl(std::make_unique<Impl>(world, std::move(options))) {}

// A fetch still running completes into nothing: its request sees the client gone.
HttpClient::~HttpClient() { *_impl->alive = false; }

// Counts the flag's holders other than the client: one running transfer gives 2 - 1 = 1. A posted
// completion holds a copy too, so a request counts until its callback has run.
std::size_t HttpClient::InFlight() const { return static_cast<std::size_t>(_impl->alive.use_count() - 1); }

void HttpClient::Get(std::string url, Completion done) {
  // A local file is read before Get returns, but its result still goes through Post, so the caller
  // gets it the same way as a transfer's.
  if (!local_fetch::HasScheme(url) || url.rfind("file://", 0) == 0) {
    auto response = std::make_shared<HttpResponse>(Fetch(url, _impl->options));
    auto alive = _impl->alive;
    _impl->world.Post([alive, response, done = std::move(done)] {
      if (*alive) done(*response);
    });
    return;
  }
  auto* request = new Request{url, std::move(done), _impl->options.maxBodyBytes, &_impl->world, _impl->alive, nullptr};
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(_impl->options.timeout.count());
  attr.userData = request;
  attr.onsuccess = &Succeeded;
  attr.onerror = &Failed;
  request->fetch = emscripten_fetch(&attr, request->url.c_str());
}

HttpResponse HttpClient::Fetch(const std::string& url, const HttpOptions& options, const std::atomic<bool>*) {
  if (!local_fetch::HasScheme(url)) return local_fetch::ReadLocalFile(url, options);
  if (url.rfind("file://", 0) == 0) {
    if (std::string path = local_fetch::FileUrlPath(url); !path.empty()) {
      HttpResponse r = local_fetch::ReadLocalFile(path, options);
      // ReadLocalFile was given the bare path, so the address asked for is put back.
      r.url = url;
      return r;
    }
  }
  HttpResponse r;
  r.url = url;
  r.error = "a page cannot wait for a transfer: use HttpClient::Get";
  return r;
}

}  // namespace engine
