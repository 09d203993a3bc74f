#include "engine/platform/PreferenceStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include <sqlite3.h>

#include "engine/core/Log.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The file is there but is not a database we can use: move it aside rather than lose it.
class Unusable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Message(sqlite3* db, int rc) {
  return std::string(sqlite3_errstr(rc)) + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
}

bool MeansUnusable(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ||
         primary == SQLITE_SCHEMA || primary == SQLITE_ERROR || primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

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

  void Exec(const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string msg = std::string(sql) + ": " + (err ? err : sqlite3_errstr(rc));
      sqlite3_free(err);
      if (MeansUnusable(rc)) throw Unusable(msg);
      throw PreferenceStoreError(msg);
    }
  }

  std::string Single(const char* sql) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = Message(db, rc);
      if (MeansUnusable(rc)) throw Unusable(msg);
      throw PreferenceStoreError(msg);
    }
    rc = sqlite3_step(st);
    std::string out;
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      const std::string msg = std::string(sql) + ": " + Message(db, rc);
      if (MeansUnusable(rc)) throw Unusable(msg);
      throw PreferenceStoreError(msg);
    }
    return out;
  }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) throw Unusable(std::string(sql) + ": " + Message(db, rc));
    return st;
  }

  void Open(const fs::path& file) {
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const std::string msg = Message(db, rc);
      Close();
      if (MeansUnusable(rc)) throw Unusable(msg);
      throw PreferenceStoreError(msg);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);  // the tools and the game may touch the file together
    if (Single("PRAGMA journal_mode=WAL") != "wal") throw PreferenceStoreError("the database refused the WAL journal");
    Exec("PRAGMA synchronous=FULL");  // a completed write survives a crash or power loss
    const std::string check = Single("PRAGMA quick_check");
    if (check != "ok") throw Unusable("integrity check failed: " + check);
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

SqlitePreferenceStore::SqlitePreferenceStore(const fs::path& file) : _file(file), _impl(std::make_unique<Impl>()) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) throw PreferenceStoreError("cannot create the data directory " + file.parent_path().string() + ": " + ec.message());
  try {
    _impl->Open(file);
    return;
  } catch (const Unusable& e) {
    _impl->Close();
    // Keep the bad file (and its journal) for inspection; start a fresh one.
    fs::path aside = file;
    aside += ".corrupt-" + TimeStamp();
    for (int n = 1; fs::exists(aside, ec); ++n) {
      aside = file;
      aside += ".corrupt-" + TimeStamp() + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec)
      throw PreferenceStoreError("the preference store " + file.string() + " cannot be read (" + e.what() +
                                 ") and cannot be moved aside: " + ec.message());
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path side = file;
      side += suffix;
      if (fs::exists(side, ec)) {
        fs::path sideAside = aside;
        sideAside += suffix;
        fs::rename(side, sideAside, ec);
      }
    }
    _movedAside = aside;
    Log::Error("the preference store {} could not be read ({}); it was moved to {} and a new one was started",
               file.string(), e.what(), aside.string());
  }
  try {
    _impl->Open(file);
  } catch (const std::runtime_error& e) {
    _impl->Close();
    throw PreferenceStoreError("cannot open the preference store " + file.string() + ": " + e.what());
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

void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  _impl->Run(_impl->set, key, &value, nullptr);
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) { _impl->Run(_impl->del, key, nullptr, nullptr); }

fs::path DataDirectory(const std::string& overrideDir) {
  if (!overrideDir.empty()) return fs::path(overrideDir);
  return StoragePaths().DataDirectory();
}

}  // namespace engine
