/*
 * Serves local requests with the same HttpResponse a download gives. HasScheme tells an address
 * from a plain path, FileUrlPath turns a file address into a path, and ReadLocalFile reads that
 * path block by block. Its result keeps the default ConnectionError until the last step, so each
 * early return is a failure with its reason in `error`.
 */
#include "engine/platform/LocalFetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace engine::local_fetch {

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
  // Taken before the file is opened, so the opening counts towards the time-out too.
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Opening a FIFO without O_NONBLOCK waits for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.error = "cannot open " + path + ": " + std::strerror(errno);
    return r;
  }
  // Closes the descriptor on every return below.
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks about the open descriptor rather than the path, so the file checked is the one that is
  // read.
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
    // Checked after appending, so the body may pass the limit by up to one block before it is
    // refused. A file of exactly maxBodyBytes is accepted.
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

std::string FileUrlPath(const std::string& url) {
  std::string rest = url.substr(7);
  // Nine characters are "localhost" without the slash, which stays as the start of the path.
  if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands. Decoding is a single pass:
    // "%2541" becomes "%41", not "A".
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

}  // namespace engine::local_fetch
