#pragma once
// The analytics outbox: every event and user property, kept in one SQLite database in the
// data directory (WAL journal) until a collector has accepted it. The main loop queues
// events in memory and commits them once per frame in one transaction; the uploader reads
// the oldest records through a connection of its own and deletes a batch only once the
// collector has taken it. Past the cap the oldest records go first, and a counter kept in
// the same database says how many went that way.
//
// One AnalyticsOutbox object is one connection: use each from one thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/AnalyticsTypes.h"

namespace engine {

// The database refused a read or write, or is not an outbox.
class AnalyticsOutboxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Another connection (another process) held the outbox locked for longer than the wait.
class AnalyticsOutboxLocked : public AnalyticsOutboxError {
 public:
  using AnalyticsOutboxError::AnalyticsOutboxError;
};

struct OutboxRecord {
  std::int64_t id = 0;  // rises with every record the game adds (a damaged file may hold any ids)
  std::int64_t timeUnixNano = 0;
  std::string session;
  std::string name;
  std::string attributes;  // the parameters as an OTLP/JSON attribute list
};

class AnalyticsOutbox {
 public:
  static constexpr const char* kFileName = "analytics-outbox.sqlite3";

  enum class Mode {
    ReadWrite,
    ReadOnly,
    // Writes, and leaves copying the journal into the database (which waits for the disk)
    // to another connection's Checkpoint: the main loop's connection.
    ReadWriteNoCheckpoint,
  };
  // Opens (creating it and its folder when writing) the outbox file.
  explicit AnalyticsOutbox(const std::filesystem::path& file, Mode mode = Mode::ReadWrite);
  ~AnalyticsOutbox();
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  // --- Writing (the main loop) ----------------------------------------------------------
  // Queued in memory until Commit.
  void Add(std::int64_t timeUnixNano, std::string_view session, std::string_view name, std::string attributes);
  void SetProperty(std::string_view name, std::string_view value);
  // Writes everything queued in one transaction and applies the cap. Returns how many
  // records it wrote. On failure what was queued stays queued for the next commit.
  std::size_t Commit(std::size_t maxRecords);
  std::size_t Queued() const { return _queued.size() + _queuedProperties.size(); }
  // Records the cap dropped in the last commit.
  std::int64_t LastCommitDropped() const { return _lastDropped; }

  // --- Reading and acknowledging (the uploader, the tools) ------------------------------
  // The oldest records (after id `after` when given), at most `limit`, in order.
  std::vector<OutboxRecord> Oldest(std::size_t limit, std::optional<std::int64_t> after = std::nullopt);
  // Deletes every record up to and including `id` (a sent batch).
  void DeleteThrough(std::int64_t id);
  std::vector<std::pair<std::string, std::string>> Properties();
  std::int64_t Count();
  // Records dropped by the cap, over the life of the file.
  std::int64_t Dropped();
  // How long a write waits for another connection's lock before it gives up (5 s at first;
  // the main loop waits far less, so no frame stalls behind another program).
  void SetBusyTimeout(int milliseconds);
  // Copies what the journal holds into the database, without waiting for other connections.
  void Checkpoint();

  const std::filesystem::path& File() const { return _file; }

 private:
  struct Impl;
  struct Pending {
    std::int64_t time;
    std::string session, name, attributes;
  };
  std::filesystem::path _file;
  std::unique_ptr<Impl> _impl;
  std::vector<Pending> _queued;
  std::vector<std::pair<std::string, std::string>> _queuedProperties;
  std::int64_t _lastDropped = 0;
};

}  // namespace engine
