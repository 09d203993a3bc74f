#pragma once
// The key-value preference store of strings that survives from one run to the next.
// On desktop it is one SQLite database in the game's data directory: WAL journal, every
// write committed durably before the call returns. A database SQLite reports as damaged (not
// a database, corrupt) is moved aside with its journals (and logged) and a fresh one is made;
// any other failure to open leaves the file alone and throws, so progress is never dropped
// over a passing problem.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  // The empty string when the key is missing.
  virtual std::string GetString(std::string_view key) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // How messages name this store ("the preference store /home/.../preferences.sqlite3").
  virtual std::string Describe() const { return "the preference store"; }
};

// A read or write the database refused (disk full, locked too long, I/O error).
class PreferenceStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqlitePreferenceStore : public PreferenceStore {
 public:
  static constexpr const char* kFileName = "preferences.sqlite3";

  // Opens (or creates) the database file, creating its folder. A damaged file is renamed to
  // "<file>.corrupt-<time>" and reported. Throws PreferenceStoreError, leaving the file as it
  // is, when it cannot be opened for another reason (including a read-only file).
  explicit SqlitePreferenceStore(const std::filesystem::path& file);
  ~SqlitePreferenceStore() override;
  SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
  SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

  // In the data directory: the given one, or $XDG_DATA_HOME/swayshot, or ~/.local/share/swayshot.
  static std::unique_ptr<SqlitePreferenceStore> OpenInDataDirectory(const std::string& dataDir = {});

  std::string GetString(std::string_view key) override;
  bool HasKey(std::string_view key) override;
  void SetString(std::string_view key, std::string_view value) override;
  void DeleteKey(std::string_view key) override;

  std::string Describe() const override { return "the preference store " + _file.string(); }

  const std::filesystem::path& File() const { return _file; }
  // Where a bad database was moved at opening, if one was.
  const std::optional<std::filesystem::path>& MovedAside() const { return _movedAside; }

 private:
  struct Impl;
  std::filesystem::path _file;
  std::optional<std::filesystem::path> _movedAside;
  std::unique_ptr<Impl> _impl;
};

// The game's data directory: `overrideDir` when given, else the platform's (StoragePaths.h;
// on the desktop $XDG_DATA_HOME/swayshot, else $HOME/.local/share/swayshot).
std::filesystem::path DataDirectory(const std::string& overrideDir = {});

}  // namespace engine
