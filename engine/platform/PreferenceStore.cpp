#include "engine/platform/PreferenceStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <unistd.h>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// SQLite itself says the file is damaged: only then is it moved aside for a fresh one.
class Damaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Message(sqlite3* db, int rc) {
  const std::string general = sqlite3_errstr(rc);
  const std::string specific = db ? sqlite3_errmsg(db) : "";
  std::string text = specific.empty() || specific == general ? general : general + ": " + specific;
  // SQLite says "disk I/O error" for a write the disk had no room for: say what it is.
  if ((rc & 0xff) == SQLITE_FULL || ((rc & 0xff) == SQLITE_IOERR && db && sqlite3_system_errno(db) == ENOSPC))
    return "the disk is full (no space left on the device; free some space) [" + text + "]";
  return text;
}

// Not a database, or a corrupt one. Anything else (too many open files, a journal that cannot
// be opened, a permission, a lock) passes or needs the player: the file is left alone.
bool MeansDamaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

[[noreturn]] void Throw(int rc, const std::string& msg) {
  if (MeansDamaged(rc)) throw Damaged(msg);
  throw PreferenceStoreError(msg);
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

constexpr int kBusyTimeoutMs = 5000;  // the tools and the game may touch the file together

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

}  // namespace

struct SqlitePreferenceStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;

  ~Impl() { Close(); }
  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(set);
    sqlite3_finalize(del);
    get = set = del = nullptr;
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  // Runs one statement of the opening and gives its first column. Some locks are not waited
  // for by the busy handler (two copies switching a fresh file to WAL at once): such a
  // statement is tried again until the busy time-out has passed.
  std::string Single(const char* sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
      sqlite3_stmt* st = nullptr;
      int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
      std::string out;
      if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
          const unsigned char* t = sqlite3_column_text(st, 0);
          out = t ? reinterpret_cast<const char*>(t) : "";
        }
      }
      const std::string msg = std::string(sql) + ": " + Message(db, rc);
      sqlite3_finalize(st);
      if (rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK) return out;
      if (!IsBusy(rc) || std::chrono::steady_clock::now() >= deadline) Throw(rc, msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void Exec(const char* sql) { Single(sql); }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) Throw(rc, std::string(sql) + ": " + Message(db, rc));
    return st;
  }

  void Open(const fs::path& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = Message(db, rc);
      Close();
      Throw(rc, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // SQLite falls back to reading a file it may not write; every save would then fail.
    if (sqlite3_db_readonly(db, "main") == 1)
      throw PreferenceStoreError("the file is read-only (expected a file the game can write; check its permissions)");
    if (Single("PRAGMA journal_mode=WAL") != "wal") throw PreferenceStoreError("the database refused the WAL journal");
    Exec("PRAGMA synchronous=FULL");  // a completed write survives a crash or power loss
    const std::string check = Single("PRAGMA quick_check");
    if (check != "ok") throw Damaged("integrity check failed: " + check);
    Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID");
    get = Prepare("SELECT value FROM prefs WHERE key = ?1");
    set = Prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    del = Prepare("DELETE FROM prefs WHERE key = ?1");
  }

  // Runs a prepared statement with the key (and value) bound; true when it yielded a row.
  bool Run(sqlite3_stmt* st, std::string_view key, const std::string_view* value, std::string* out) {
    struct Reset {
      sqlite3_stmt* st;
      ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
      }
    } reset{st};
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) sqlite3_bind_text(st, 2, value->data(), static_cast<int>(value->size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      if (out) {
        const auto* t = static_cast<const char*>(sqlite3_column_blob(st, 0));
        out->assign(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
      }
      return true;
    }
    if (rc != SQLITE_DONE) throw PreferenceStoreError("preference store, key '" + std::string(key) + "': " + Message(db, rc));
    return false;
  }
};

namespace {

// " (the folder ... cannot be written)" when that is the likely reason an open failed.
std::string FolderHint(const fs::path& file) {
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (access(dir.c_str(), W_OK) != 0)
    return "; the folder " + dir.string() + " cannot be written (" + std::strerror(errno) +
           "): expected a data directory the game can write, or give another with --data-dir";
  return {};
}

}  // namespace

SqlitePreferenceStore::SqlitePreferenceStore(const fs::path& file) : _file(file), _impl(std::make_unique<Impl>()) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) throw PreferenceStoreError("cannot create the data directory " + file.parent_path().string() + ": " + ec.message());
  // SQLite plays back or deletes a leftover rollback journal as it opens, even when the
  // database then turns out damaged: a second name keeps it to go aside with the database.
  struct KeptJournal {
    fs::path journal, kept;
    explicit KeptJournal(const fs::path& file) : journal(file.string() + "-journal") {
      std::error_code e;
      if (!fs::is_regular_file(fs::symlink_status(journal, e)) || fs::file_size(journal, e) == 0) return;
      kept = file.string() + "-journal.kept";
      fs::remove(kept, e);
      fs::create_hard_link(journal, kept, e);
      if (e) kept.clear();
    }
    ~KeptJournal() {
      std::error_code e;
      if (!kept.empty()) fs::remove(kept, e);
    }
    void MoveTo(const fs::path& to) {
      std::error_code e;
      if (!kept.empty() && !fs::exists(fs::symlink_status(journal, e)))
        fs::rename(kept, to, e);
      else if (fs::exists(fs::symlink_status(journal, e)))
        fs::rename(journal, to, e);
    }
  } keptJournal(file);
  try {
    _impl->Open(file);
    return;
  } catch (const Damaged& e) {
    _impl->Close();
    // Keep the damaged file (and its journals) for inspection; start a fresh one.
    fs::path aside = file;
    aside += ".corrupt-" + TimeStamp();
    for (int n = 1; fs::exists(aside, ec); ++n) {
      aside = file;
      aside += ".corrupt-" + TimeStamp() + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec)
      throw PreferenceStoreError("the preference store " + file.string() + " is damaged (" + e.what() +
                                 ") and cannot be moved aside: " + ec.message() + FolderHint(file));
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path side = file;
      side += suffix;
      if (fs::exists(fs::symlink_status(side, ec))) {
        fs::path sideAside = aside;
        sideAside += suffix;
        fs::rename(side, sideAside, ec);
      }
    }
    keptJournal.MoveTo(aside.string() + "-journal");
    _movedAside = aside;
    Log::Error("the preference store {} is damaged ({}); it was moved to {} and a new one was started", file.string(), e.what(),
               aside.string());
  } catch (const std::runtime_error& e) {
    // Anything else may pass or need the player; the file stays exactly as it is.
    _impl->Close();
    throw PreferenceStoreError("cannot open the preference store " + file.string() + ": " + e.what() + FolderHint(file) +
                               " (the store was left as it is)");
  }
  try {
    _impl->Open(file);
  } catch (const std::runtime_error& e) {
    _impl->Close();
    throw PreferenceStoreError("cannot open the preference store " + file.string() + ": " + e.what() + FolderHint(file));
  }
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenInDataDirectory(const std::string& dataDir) {
  return std::make_unique<SqlitePreferenceStore>(DataDirectory(dataDir) / kFileName);
}

std::string SqlitePreferenceStore::GetString(std::string_view key) {
  std::string out;
  _impl->Run(_impl->get, key, nullptr, &out);
  return out;
}

bool SqlitePreferenceStore::HasKey(std::string_view key) { return _impl->Run(_impl->get, key, nullptr, nullptr); }

// Each write is committed when Run returns; StorageWritten makes it last where files alone do not
// (a browser's IndexedDB).
void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  _impl->Run(_impl->set, key, &value, nullptr);
  StorageWritten();
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
  _impl->Run(_impl->del, key, nullptr, nullptr);
  StorageWritten();
}

fs::path DataDirectory(const std::string& overrideDir) {
  if (!overrideDir.empty()) return fs::path(overrideDir);
  return StoragePaths().DataDirectory();
}

}  // namespace engine
