#pragma once
// The schedule of local notifications kept in a file, so that a notification survives the
// game being closed. Rewritten whole on every change (write, sync, rename), so a crash leaves
// the old or the new file, never half of one. A line that cannot be read is reported and
// skipped; the rest still load.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/NotificationService.h"

namespace engine {

class NotificationSchedule {
 public:
  static constexpr const char* kFileName = "notifications.tsv";

  // Empty path: memory only.
  explicit NotificationSchedule(std::filesystem::path file);

  // What the file held; `problems` gets one line per entry that could not be read.
  std::vector<LocalNotification> Load(std::vector<std::string>& problems) const;
  // Throws std::runtime_error naming the file when it cannot be written.
  void Save(const std::vector<LocalNotification>& pending) const;
  const std::filesystem::path& File() const { return _file; }

 private:
  std::filesystem::path _file;
};

}  // namespace engine
