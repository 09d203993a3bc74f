/*
 * Stores each replay as one file named by its id and trims the folder after each write. Write and
 * SaveCopy check the id, make their folder and hand the bytes to WriteFileAtomically; Write then
 * calls Trim, which works from List's sorted entries. No index is held in memory: List and Find
 * look at the disk at each call.
 */
#include "app/ReplayLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

namespace app {

namespace fs = std::filesystem;

void WriteFileAtomically(const fs::path& file, std::string_view bytes) {
  // The added ending also hides a leftover from an interrupted write: List takes only files that
  // end in kExtension.
  const fs::path temp = file.string() + ".writing";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error(fmt::format("cannot write {}: {}", temp.string(), std::strerror(errno)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
    // by a signal is simply tried again.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept before close and unlink, either of which may change errno.
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      throw std::runtime_error(fmt::format("cannot write {}: {}", temp.string(), std::strerror(error)));
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename, so that after a crash the final name does not stand for data that
  // never reached the disk.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(temp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw std::runtime_error(fmt::format("cannot write {}: {}", file.string(), std::strerror(error)));
  }
}

std::string ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read {}: {}", file.string(), std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(fmt::format("cannot read {}", file.string()));
  return text.str();
}

ReplayLibrary::ReplayLibrary(const fs::path& dataDir) : _folder(dataDir / "replays"), _saved(dataDir / "saved-replays") {}

bool ReplayLibrary::ValidId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

std::string ReplayLibrary::NewId(std::int32_t level) {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Shared by all calls in the process: two calls at millisecond 1000 give 1000 and 1001, and a
  // clock set back goes on from the last stamp plus one.
  static std::int64_t last = 0;
  // Two plays in one millisecond (tests) still get two names.
  const std::int64_t stamp = std::max<std::int64_t>(ms, last + 1);
  last = stamp;
  return fmt::format("{}-level{:02}", stamp, level);
}

std::vector<ReplayLibrary::Entry> ReplayLibrary::List() const {
  std::vector<Entry> out;
  std::error_code ec;
  // With the error code, a folder that does not exist yet gives an empty list instead of an
  // exception.
  for (const fs::directory_entry& e : fs::directory_iterator(_folder, ec)) {
    const fs::path& p = e.path();
    if (p.extension() != kExtension || !e.is_regular_file(ec)) continue;
    const std::string id = p.stem().string();
    // Files whose names are not ids are left out here, so Trim neither counts nor removes them.
    if (!ValidId(id)) continue;
    out.push_back({id, p, e.file_size(ec)});
  }
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
  return out;
}

std::optional<fs::path> ReplayLibrary::Find(std::string_view id) const {
  if (!ValidId(id)) return std::nullopt;
  const fs::path p = _folder / (std::string(id) + kExtension);
  std::error_code ec;
  return fs::is_regular_file(p, ec) ? std::optional(p) : std::nullopt;
}

fs::path ReplayLibrary::Write(std::string_view id, std::string_view bytes) {
  if (!ValidId(id)) throw std::invalid_argument(fmt::format("'{}' is not a replay id", id));
  std::error_code ec;
  // An error here is not checked, because the write below then fails to open its file and throws.
  fs::create_directories(_folder, ec);
  fs::path file = _folder / (std::string(id) + kExtension);
  WriteFileAtomically(file, bytes);
  Trim(std::string(id));
  return file;
}

void ReplayLibrary::Trim(const std::string& keep) {
  std::vector<Entry> all = List();
  std::uintmax_t total = 0;
  for (const Entry& e : all) total += e.bytes;
  std::size_t count = all.size();
  std::error_code ec;
  for (const Entry& e : all) {
    // Both bounds must hold before it stops. With 21 replays of 100 KiB, the newest just written,
    // the 11 oldest go: 20 would meet the count, but only 10 fit in 1024 KiB. A file that cannot
    // be removed stays counted, and the next one is tried.
    if (count <= kKept && total <= kMostBytes) break;
    if (e.id == keep) continue;
    if (fs::remove(e.file, ec)) {
      --count;
      total -= e.bytes;
    }
  }
}

fs::path ReplayLibrary::SaveCopy(std::string_view id, std::string_view bytes) {
  if (!ValidId(id)) throw std::invalid_argument(fmt::format("'{}' is not a replay id", id));
  std::error_code ec;
  fs::create_directories(_saved, ec);
  fs::path file = _saved / (std::string(id) + kExtension);
  // A taken name gets a number from 2 up: id, id-2, id-3.
  for (int n = 2; fs::exists(file, ec); ++n) file = _saved / fmt::format("{}-{}{}", id, n, kExtension);
  WriteFileAtomically(file, bytes);
  return file;
}

}  // namespace app
