/*
 * Stores queued events and user properties in SQLite and hands them back oldest first, mostly
 * through statements prepared once when the file is opened. Add and SetProperty touch memory only;
 * Commit moves both queues into tables in one write transaction, trims the records past the cap
 * and empties the queues only after COMMIT has succeeded. A reader takes batches with Oldest and
 * acknowledges them with DeleteThrough, both going by record id. Failed prepares and steps end in
 * Impl::Fail, which turns SQLite result codes into the two exception types. The write statements
 * stay null on a read-only connection, and that is how the writing methods recognise one.
 */
#include "engine/platform/AnalyticsOutbox.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include <sqlite3.h>

namespace engine {

namespace fs = std::filesystem;

struct AnalyticsOutbox::Impl {
  sqlite3* db = nullptr;
  std::string file;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* property = nullptr;
  sqlite3_stmt* count = nullptr;
  sqlite3_stmt* first = nullptr;
  sqlite3_stmt* oldest = nullptr;
  sqlite3_stmt* deleteThrough = nullptr;
  sqlite3_stmt* dropOlder = nullptr;
  sqlite3_stmt* addDropped = nullptr;

  // Statements are finalized before the connection closes. Finalizing a null statement does
  // nothing, so this also cleans up a read-only connection or a constructor that threw halfway.
  ~Impl() {
    for (sqlite3_stmt* st : {insert, property, count, first, oldest, deleteThrough, dropOlder, addDropped}) sqlite3_finalize(st);
    if (db) sqlite3_close_v2(db);
  }

  [[noreturn]] void Fail(const std::string& what, int rc) const {
    // The low byte of an extended result code is its primary code: 517 (SQLITE_BUSY_SNAPSHOT) &
    // 0xff gives 5, SQLITE_BUSY. A full disk can also surface as an I/O error, so the system errno
    // is consulted for that case.
    const bool full = (rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && db && sqlite3_system_errno(db) == ENOSPC);
    // Thrown as the derived type, so a caller that wants to retry on a lock must catch it ahead of
    // AnalyticsOutboxError.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
      throw AnalyticsOutboxLocked("analytics outbox " + file + ": " + what + ": locked by another program (" + sqlite3_errstr(rc) +
                                  ")");
    throw AnalyticsOutboxError("analytics outbox " + file + ": " + what + ": " +
                               (full ? "the disk is full (no space left on the device) [" : "") + sqlite3_errstr(rc) +
                               (db ? std::string(" (") + sqlite3_errmsg(db) + ")" : std::string()) + (full ? "]" : ""));
  }
  void Exec(const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(sql, rc);
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) Fail(sql, rc);
    return st;
  }
  // Steps a statement to its end; resets it whatever happens.
  void Run(sqlite3_stmt* st, const char* what) {
    // The result is judged only after the reset, so a failed statement can be bound and stepped
    // again by the next commit. Clearing the bindings drops the pointers BindText left in the
    // statement.
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what, rc);
  }
  // For one-off queries: prepares, reads the first column of the first row and finalizes before
  // any throw. No row at all counts as 0.
  std::int64_t Integer(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) Fail(sql, rc);
    rc = sqlite3_step(st);
    const std::int64_t v = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(sql, rc);
    return v;
  }
  // Rolls back unless committed, so a failed write leaves the database as it was.
  struct Transaction {
    Impl& impl;
    bool done = false;
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the inserts. If it throws, the object was never constructed and no ROLLBACK
    // runs.
    explicit Transaction(Impl& i) : impl(i) { impl.Exec("BEGIN IMMEDIATE"); }
    void Commit() {
      impl.Exec("COMMIT");
      done = true;
    }
    ~Transaction() {
      // Calls sqlite3_exec directly because Exec may throw, and a throw while another exception
      // unwinds would end the program. A failed COMMIT also leaves done false and comes through
      // here.
      if (!done) sqlite3_exec(impl.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  };
};

namespace {

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must stay alive and
// unchanged until the statement has run.
void BindText(sqlite3_stmt* st, int index, std::string_view text) {
  sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The byte count sets the length, so embedded zero bytes survive. SQLite returns a null pointer
// for a zero-length value, which becomes an empty string.
std::string Column(sqlite3_stmt* st, int index) {
  const auto* t = static_cast<const char*>(sqlite3_column_blob(st, index));
  return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, index))) : std::string();
}

}  // namespace

AnalyticsOutbox::AnalyticsOutbox(const fs::path& file, Mode mode) : _file(file), _impl(std::make_unique<Impl>()) {
  _impl->file = file.string();
  const bool readOnly = mode == Mode::ReadOnly;
  if (!readOnly && file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) throw AnalyticsOutboxError("cannot create the data directory " + file.parent_path().string() + ": " + ec.message());
  }
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  // SQLite usually hands back a connection even when opening fails. It goes straight into _impl,
  // so Fail can read its message and the destructor closes it.
  const int rc = sqlite3_open_v2(_impl->file.c_str(), &_impl->db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) _impl->Fail("cannot open", rc);
  sqlite3_extended_result_codes(_impl->db, 1);
  // The game, its uploader and the tools share the file; writers wait for each other.
  // The main loop's own connection waits less: a lock held by another program is waited out
  // by retrying, not by stalling the game's start or its exit.
  sqlite3_busy_timeout(_impl->db, mode == Mode::ReadWriteNoCheckpoint ? 200 : 5000);
  if (!readOnly) {
    _impl->Exec("PRAGMA journal_mode=WAL");
    // In WAL mode a committed transaction survives the process being killed; only a power
    // cut can take the last few frames, and no frame waits for the disk.
    _impl->Exec("PRAGMA synchronous=NORMAL");
    // Otherwise a commit on this connection would itself run a checkpoint once the journal had
    // grown long enough. With it off, the journal keeps growing until some other connection
    // checkpoints.
    if (mode == Mode::ReadWriteNoCheckpoint) _impl->Exec("PRAGMA wal_autocheckpoint=0");
    _impl->Exec("PRAGMA journal_size_limit=1048576");  // the journal file shrinks back after a checkpoint
    // Each statement does nothing on a file that already has its table or row, so reopening keeps
    // the records and the running 'dropped' total. A new id is normally the largest one present
    // plus one, so numbering starts again at 1 after the table has been emptied.
    _impl->Exec(
        "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY, time_unix_nano INTEGER NOT NULL, "
        "session TEXT NOT NULL, name TEXT NOT NULL, attributes TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS properties (name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
        "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
        "INSERT OR IGNORE INTO counters (name, value) VALUES ('dropped', 0);");
    _impl->insert = _impl->Prepare("INSERT INTO records (time_unix_nano, session, name, attributes) VALUES (?1, ?2, ?3, ?4)");
    _impl->property = _impl->Prepare(
        "INSERT INTO properties (name, value) VALUES (?1, ?2) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    _impl->deleteThrough = _impl->Prepare("DELETE FROM records WHERE id <= ?1");
    // The inner SELECT picks the ?1 lowest ids, since a LIMIT directly on DELETE needs a special
    // build of SQLite.
    _impl->dropOlder = _impl->Prepare("DELETE FROM records WHERE id IN (SELECT id FROM records ORDER BY id LIMIT ?1)");
    _impl->addDropped = _impl->Prepare("UPDATE counters SET value = value + ?1 WHERE name = 'dropped'");
  }
  // Records are counted, not measured by their id span: a file may hold any ids at all.
  _impl->count = _impl->Prepare("SELECT count(*) FROM records");
  // Both reading statements take the limit as ?1, so Oldest binds it the same way for either.
  // Nothing creates tables in read-only mode, so a file without them already fails while these are
  // prepared.
  _impl->first = _impl->Prepare("SELECT id, time_unix_nano, session, name, attributes FROM records ORDER BY id LIMIT ?1");
  _impl->oldest = _impl->Prepare(
      "SELECT id, time_unix_nano, session, name, attributes FROM records WHERE id > ?2 ORDER BY id LIMIT ?1");
}

AnalyticsOutbox::~AnalyticsOutbox() = default;

void AnalyticsOutbox::Add(std::int64_t timeUnixNano, std::string_view session, std::string_view name, std::string attributes) {
  _queued.push_back({timeUnixNano, std::string(session), std::string(name), std::move(attributes)});
}

// Setting one name twice queues both values; Commit applies them in order and the later one wins.
void AnalyticsOutbox::SetProperty(std::string_view name, std::string_view value) {
  _queuedProperties.emplace_back(std::string(name), std::string(value));
}

// Any throw before the queues are cleared rolls the transaction back, so the next call writes the
// same entries again without duplicating them. With nothing queued it returns before taking a
// lock, even on a read-only connection.
std::size_t AnalyticsOutbox::Commit(std::size_t maxRecords) {
  _lastDropped = 0;
  if (_queued.empty() && _queuedProperties.empty()) return 0;
  Impl& d = *_impl;
  if (!d.insert) throw AnalyticsOutboxError("analytics outbox " + d.file + " is open for reading only");
  Impl::Transaction tx(d);
  std::int64_t dropped = 0;
  for (const Pending& p : _queued) {
    sqlite3_bind_int64(d.insert, 1, p.time);
    BindText(d.insert, 2, p.session);
    BindText(d.insert, 3, p.name);
    BindText(d.insert, 4, p.attributes);
    d.Run(d.insert, "adding an event");
  }
  for (const auto& [name, value] : _queuedProperties) {
    BindText(d.property, 1, name);
    BindText(d.property, 2, value);
    d.Run(d.property, "setting a user property");
  }
  // A maxRecords of 0 means no cap, and a commit of properties alone adds no records and so skips
  // the count.
  if (!_queued.empty() && maxRecords > 0) {
    const int rc = sqlite3_step(d.count);
    const std::int64_t count = rc == SQLITE_ROW ? sqlite3_column_int64(d.count, 0) : 0;
    sqlite3_reset(d.count);
    if (rc != SQLITE_ROW) d.Fail("counting records", rc);
    // Clamped before the cast, because a larger value would turn negative and make every record
    // look surplus.
    const auto cap = static_cast<std::int64_t>(std::min<std::uint64_t>(maxRecords, std::numeric_limits<std::int64_t>::max()));
    // The count already includes this transaction's inserts. With a cap of 10000, 9990 stored
    // records and 25 new ones give 10015, so the 15 lowest ids go and the counter rises by 15 in
    // the same transaction.
    if (count > cap) {
      sqlite3_bind_int64(d.dropOlder, 1, count - cap);
      d.Run(d.dropOlder, "dropping the oldest records");
      sqlite3_bind_int64(d.addDropped, 1, count - cap);
      d.Run(d.addDropped, "counting dropped records");
      dropped = count - cap;
    }
  }
  tx.Commit();
  _lastDropped = dropped;
  // Counts queued records, not properties, and includes those the cap removed straight away: 5
  // queued under a cap of 3 still returns 5.
  const std::size_t written = _queued.size();
  _queued.clear();
  _queuedProperties.clear();
  return written;
}

std::vector<OutboxRecord> AnalyticsOutbox::Oldest(std::size_t limit, std::optional<std::int64_t> after) {
  Impl& d = *_impl;
  std::vector<OutboxRecord> out;
  // From the very first record (whatever its id, negative ones too), or after a given one.
  sqlite3_stmt* st = after ? d.oldest : d.first;
  // SQLite reads a negative LIMIT as no limit, so an oversized value is clamped rather than
  // allowed to wrap.
  sqlite3_bind_int64(st, 1, static_cast<std::int64_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max())));
  if (after) sqlite3_bind_int64(st, 2, *after);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    OutboxRecord r;
    r.id = sqlite3_column_int64(st, 0);
    r.timeUnixNano = sqlite3_column_int64(st, 1);
    r.session = Column(st, 2);
    r.name = Column(st, 3);
    r.attributes = Column(st, 4);
    out.push_back(std::move(r));
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) d.Fail("reading records", rc);
  return out;
}

// Runs as a transaction of its own. Records the cap has already removed are simply not matched,
// and deleting nothing is no error.
void AnalyticsOutbox::DeleteThrough(std::int64_t id) {
  Impl& d = *_impl;
  if (!d.deleteThrough) throw AnalyticsOutboxError("analytics outbox " + d.file + " is open for reading only");
  sqlite3_bind_int64(d.deleteThrough, 1, id);
  d.Run(d.deleteThrough, "deleting sent records");
}

std::vector<std::pair<std::string, std::string>> AnalyticsOutbox::Properties() {
  Impl& d = *_impl;
  std::vector<std::pair<std::string, std::string>> out;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(d.db, "SELECT name, value FROM properties ORDER BY name", -1, &st, nullptr);
  if (rc != SQLITE_OK) d.Fail("reading user properties", rc);
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.emplace_back(Column(st, 0), Column(st, 1));
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) d.Fail("reading user properties", rc);
  return out;
}

// Replaces the wait chosen by the constructor; zero or less makes a locked database fail at once.
void AnalyticsOutbox::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(_impl->db, milliseconds); }

// The row saying how many frames were copied is not read, so a partial checkpoint passes as
// success and the rest is left for a later call.
void AnalyticsOutbox::Checkpoint() { _impl->Exec("PRAGMA wal_checkpoint(PASSIVE)"); }

// Sees rows in the database only; entries still queued in memory are not counted.
std::int64_t AnalyticsOutbox::Count() { return _impl->Integer("SELECT count(*) FROM records"); }

std::int64_t AnalyticsOutbox::Dropped() { return _impl->Integer("SELECT value FROM counters WHERE name = 'dropped'"); }

}  // namespace engine
