/*
 * Keeps the pending notifications in a text file: a header line, then one line per entry with five
 * cells separated by tabs. Load returns the entries it can read and describes the others in
 * `problems`; if it added a problem, it also renames the whole file aside. When that rename fails,
 * it sets _keepFile, and Save then throws rather than overwrite the file. Load therefore has to
 * run before the first Save. Save writes a complete new file next to the old one and renames it
 * into place.
 */
#include "engine/platform/NotificationSchedule.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

constexpr const char* kHeader = "swayshot-notifications 1";

// Tabs and line ends structure the file, so they may not appear raw in a text. The backslash is
// escaped as well, otherwise a text holding a backslash and a "t" would come back as a tab. Each
// case here needs its counterpart in Unescape.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Returns false for an unknown escape or a backslash at the very end; `out` then holds only the
// part decoded so far.
bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Empty cells are kept, so an entry with an empty channel or text still has five cells. An empty
// line gives one empty cell.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

template <class T>
bool ParseInteger(const std::string& s, T& out) {
  if (s.empty()) return false;
  std::size_t used = 0;
  try {
    const long long v = std::stoll(s, &used);
    // stoll stops quietly at the first character that does not fit, so "12x" is caught by
    // comparing lengths.
    if (used != s.size()) return false;
    out = static_cast<T>(v);
    // Converting back exposes a value too large for T: with a 32-bit T, 4294967297 would turn into
    // 1 and is refused.
    return static_cast<long long>(out) == v;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

NotificationSchedule::NotificationSchedule(std::filesystem::path file) : _file(std::move(file)) {}

std::vector<LocalNotification> NotificationSchedule::Load(std::vector<std::string>& problems) const {
  std::vector<LocalNotification> out;
  // An empty path means nothing is stored: Load finds nothing and Save does nothing.
  if (_file.empty()) return out;
  std::error_code ec;
  // symlink_status does not follow links, so a link to a missing file is reported as unreadable
  // instead of passing for an empty schedule.
  if (!std::filesystem::exists(std::filesystem::symlink_status(_file, ec))) return out;  // nothing scheduled yet
  std::ifstream in(_file, std::ios::binary);
  std::string text;
  if (in) {
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  // The caller's list may already hold entries; only growth beyond this count means that this file
  // had a problem.
  const std::size_t before = problems.size();
  if (!in) {
    problems.push_back(_file.string() + ": cannot be read: " + std::strerror(errno));
  } else {
    std::istringstream lines(text);
    std::string line;
    // A line may end in CR LF as well as LF; a CR of the texts themselves is written escaped.
    const auto next = [&] {
      if (!std::getline(lines, line)) return false;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    };
    if (!next() || line != kHeader) {
      problems.push_back(_file.string() + ": not a notification schedule (expected the first line \"" + kHeader + "\")");
    } else {
      for (int number = 2; next(); ++number) {
        if (line.empty()) continue;
        const auto cells = Split(line);
        LocalNotification n;
        std::int64_t ms = 0;
        const std::string where = _file.string() + ", line " + std::to_string(number) + ": ";
        // The cell count is tested first; the indexing after it depends on that.
        if (cells.size() != 5 || !ParseInteger(cells[0], n.id) || !ParseInteger(cells[1], ms) || !Unescape(cells[2], n.channelId) ||
            !Unescape(cells[3], n.title) || !Unescape(cells[4], n.text)) {
          problems.push_back(
              where + "expected id, fire time (ms since 1970), channel, title and text separated by tabs; that entry is dropped");
          continue;
        }
        // The range is checked before the conversion below: on a clock with ticks finer than a
        // millisecond that conversion multiplies, and a huge number would overflow.
        if (ms < 0 || ms > kLatestFireTimeMs) {
          problems.push_back(where + "expected a fire time from 0 to " + std::to_string(kLatestFireTimeMs) +
                             " ms since 1970, got " + cells[1] + "; that entry is dropped");
          continue;
        }
        n.fireTime = NotificationClock::time_point(
            std::chrono::duration_cast<NotificationClock::duration>(std::chrono::milliseconds(ms)));
        out.push_back(std::move(n));
      }
    }
  }
  // One dropped entry is enough to go on and move the file aside; the entries that were read are
  // returned all the same.
  if (problems.size() == before) return out;
  // The next save would keep only what was read: the file as it stands goes aside first, so a
  // damaged byte never costs the entries behind it.
  const std::string stamp = std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(NotificationClock::now().time_since_epoch()).count());
  std::filesystem::path aside = _file.string() + ".unreadable-" + stamp;
  // A rename replaces an existing target, so names already taken are passed over: a second damaged
  // file within the same second gets "-1", a third "-2".
  for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
    aside = _file.string() + ".unreadable-" + stamp + "-" + std::to_string(n);
  std::filesystem::rename(_file, aside, ec);
  if (ec) {
    _keepFile = true;
    problems.push_back(_file.string() + ": cannot be moved aside (" + ec.message() +
                       "); it stays as it is and is not rewritten in this run");
  } else {
    problems.push_back(_file.string() + ": kept whole as " + aside.string() + "; a new schedule is written beside it");
  }
  return out;
}

// `pending` has to be the complete list, since the file is replaced and not added to.
void NotificationSchedule::Save(const std::vector<LocalNotification>& pending) const {
  if (_file.empty()) return;
  if (_keepFile)
    throw std::runtime_error("the notification schedule " + _file.string() +
                             " could not be read nor moved aside, so it is not replaced with less");
  std::ostringstream text;
  text << kHeader << '\n';
  for (const LocalNotification& n : pending) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(n.fireTime.time_since_epoch()).count();
    text << n.id << '\t' << ms << '\t' << Escape(n.channelId) << '\t' << Escape(n.title) << '\t' << Escape(n.text) << '\n';
  }
  const std::string data = text.str();
  std::error_code ec;
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  // In the same folder the final rename stays on one file system and swaps the file in one step,
  // so a reader finds either the old schedule or the new one.
  const std::filesystem::path temp = _file.string() + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Always throws, so nothing after a call to it runs.
  const auto fail = [&](const char* what) {
    const std::string reason = std::strerror(errno);
    throw std::runtime_error("cannot " + std::string(what) + " the notification schedule " + _file.string() + ": " + reason);
  };
  if (fd < 0) fail("create");
  std::size_t done = 0;
  while (done < data.size()) {
    // write may take only part of the data: after 100 of 250 bytes the next round starts at offset
    // 100 with 150 left.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // Synced before the rename; otherwise a power cut could leave the final name on a file whose
  // contents never reached the disk.
  if (::fsync(fd) != 0) {
    ::close(fd);
    fail("sync");
  }
  ::close(fd);
  // If this fails, the old schedule is still in place and the ".new" file stays behind, to be
  // truncated by the next save.
  if (::rename(temp.c_str(), _file.c_str()) != 0) fail("replace");
}

}  // namespace engine
