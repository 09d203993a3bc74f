#pragma once
// The schedule of local notifications kept in a file, so that a notification survives the
// game being closed. Rewritten whole on every change (write, sync, rename), so a crash leaves
// the old or the new file, never half of one. A line that cannot be read is reported and
// skipped; the rest still load. A file with any fault (a damaged header, a bad line) is first
// moved aside whole, so a rewrite never leaves less than was there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/NotificationService.h"

namespace engine {

class NotificationSchedule {
 public:
  static constexpr const char* kFileName = "notifications.tsv";
  // The end of the year 9999: later fire times (and any before 1970) are refused per line.
  static constexpr std::int64_t kLatestFireTimeMs = 253402300799999;

  // Empty path: memory only.
  explicit NotificationSchedule(std::filesystem::path file);

  // What the file held; `problems` gets one line per entry that could not be read.
  std::vector<LocalNotification> Load(std::vector<std::string>& problems) const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void Save(const std::vector<LocalNotification>& pending) const;
  const std::filesystem::path& File() const { return _file; }

 private:
  std::filesystem::path _file;
  // Set when a faulty file could not be moved aside: it is then never rewritten.
  mutable bool _keepFile = false;
};

}  // namespace engine
