#pragma once
// HTTP GET of a text resource. Transfers run off the frame (worker threads with libcurl on the
// desktop, the browser's fetch on the web); their completion runs on the main loop
// (World::Post), so callers never see a thread. Certificates are always checked,
// every transfer has a time-out and a bounded number of redirects, and redirects may only
// lead to http or https. A file:// address or a plain local path reads a local file, for
// working offline.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class World;

struct HttpResponse {
  enum class Result : std::int32_t {
    Success = 0,
    ConnectionError = 1,  // no answer: refused, time-out, certificate, too many redirects, missing file
    ProtocolError = 2,    // the server answered with an error status
  };
  Result result = Result::ConnectionError;
  long statusCode = 0;  // 0 for local files
  std::string body;
  std::string error;  // what went wrong, empty on success
  std::string url;    // as requested

  bool Succeeded() const { return result == Result::Success; }
};

struct HttpOptions {
  std::chrono::milliseconds timeout{30000};  // the whole transfer
  std::chrono::milliseconds connectTimeout{10000};
  long maxRedirects = 5;
  std::size_t maxBodyBytes = std::size_t{64} << 20;  // a larger body fails rather than filling memory
  std::string caFile;                                // extra trusted certificates (PEM); empty: the system's
};

class HttpClient {
 public:
  using Completion = std::function<void(const HttpResponse&)>;

  // The client must be destroyed before `world`.
  explicit HttpClient(World& world, HttpOptions options = {});
  // Cancels the transfers in flight and waits for their threads; their completions never run.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET; `done` runs on the main loop at the start of a later frame.
  void Get(std::string url, Completion done);
  // Transfers started and not yet handed to the main loop.
  std::size_t InFlight() const;

  // A GET on the calling thread. `cancel`, when set, stops the transfer early. A page cannot
  // wait for the network: in a browser only local files are read this way.
  static HttpResponse Fetch(const std::string& url, const HttpOptions& options = {}, const std::atomic<bool>* cancel = nullptr);

 private:
  struct Impl;  // the backend's
  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
