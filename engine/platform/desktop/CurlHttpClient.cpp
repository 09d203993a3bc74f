#include "engine/platform/HttpClient.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "engine/core/World.h"

namespace engine {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "scheme://..." with an RFC 3986 scheme; anything else is a local path.
bool HasScheme(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Only a regular file is read: a FIFO or a device could block the transfer for ever. The
// read itself keeps to the transfer's time-out, as a download does.
HttpResponse ReadLocalFile(const std::string& path, const HttpOptions& options) {
  HttpResponse r;
  r.url = path;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Opening a FIFO without O_NONBLOCK waits for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.error = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    r.error = "cannot read " + path + ": " + std::strerror(errno);
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a file";
    r.error = path + " is " + kind + ", not a regular file";
    return r;
  }
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.body.clear();
      r.error = "cannot read " + path + ": " + std::strerror(errno);
      return r;
    }
    if (n == 0) break;
    r.body.append(block, static_cast<std::size_t>(n));
    if (r.body.size() > options.maxBodyBytes) {
      r.body.clear();
      r.error = "the file is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
      return r;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      r.body.clear();
      r.error = "reading " + path + " took longer than " + std::to_string(options.timeout.count()) + " ms";
      return r;
    }
  }
  r.result = HttpResponse::Result::Success;
  return r;
}

// The local path of a file:// address (file:///a/b or file://localhost/a/b), percent-decoded;
// empty for an address on another host.
std::string FileUrlPath(const std::string& url) {
  std::string rest = url.substr(7);
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

struct Sink {
  std::string* body;
  std::size_t limit;
  bool tooLarge = false;
};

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

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

HttpResponse HttpClient::Fetch(const std::string& url, const HttpOptions& options, const std::atomic<bool>* cancel) {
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
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.statusCode);
  curl_easy_cleanup(curl);

  if (code != CURLE_OK) {
    r.body.clear();
    if (sink.tooLarge)
      r.error = "the response is larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    else if (code == CURLE_ABORTED_BY_CALLBACK)
      r.error = "cancelled";
    else
      r.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return r;
  }
  if (r.statusCode >= 400) {
    r.result = HttpResponse::Result::ProtocolError;
    r.error = "HTTP " + std::to_string(r.statusCode);
    return r;
  }
  r.result = HttpResponse::Result::Success;
  return r;
}

HttpClient::HttpClient(World& world, HttpOptions options)
    : _world(world), _options(std::move(options)), _shared(std::make_shared<Shared>()) {
  GlobalInit();
}

HttpClient::~HttpClient() {
  _shared->cancelled = true;
  _shared->alive = false;
  std::vector<Transfer> transfers;
  {
    std::lock_guard lock(_mutex);
    transfers.swap(_transfers);
  }
  for (auto& t : transfers)
    if (t.thread.joinable()) t.thread.join();
}

void HttpClient::Reap() {
  std::lock_guard lock(_mutex);
  for (auto it = _transfers.begin(); it != _transfers.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = _transfers.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t HttpClient::InFlight() const {
  std::lock_guard lock(_mutex);
  std::size_t n = 0;
  for (auto& t : _transfers)
    if (!t.finished->load()) ++n;
  return n;
}

void HttpClient::Get(std::string url, Completion done) {
  Reap();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto shared = _shared;
  World* world = &_world;
  HttpOptions options = _options;
  std::thread worker([url = std::move(url), done = std::move(done), shared, world, options, finished]() mutable {
    auto response = std::make_shared<HttpResponse>(Fetch(url, options, &shared->cancelled));
    if (!shared->cancelled) {
      world->Post([shared, response, done = std::move(done)] {
        if (shared->alive) done(*response);
      });
    }
    finished->store(true);
  });
  std::lock_guard lock(_mutex);
  _transfers.push_back({std::move(worker), std::move(finished)});
}

}  // namespace engine
