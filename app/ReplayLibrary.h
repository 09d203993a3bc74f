#pragma once
// The replays kept in the data folder: the last kKept plays, at most kMostBytes together, each
// written whole or not at all (a temporary file renamed over), and the copies `replay save`
// puts aside, which nothing removes. A replay's id is its file name without the extension, made
// of letters, digits and dashes only, so an id given on a command line never leaves the folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class ReplayLibrary {
 public:
  static constexpr std::size_t kKept = 20;
  static constexpr std::uintmax_t kMostBytes = 1 << 20;
  static constexpr const char* kExtension = ".swreplay";

  explicit ReplayLibrary(const std::filesystem::path& dataDir);

  const std::filesystem::path& Folder() const { return _folder; }
  const std::filesystem::path& SavedFolder() const { return _saved; }

  struct Entry {
    std::string id;
    std::filesystem::path file;
    std::uintmax_t bytes = 0;
  };
  // Oldest first.
  std::vector<Entry> List() const;
  std::optional<std::filesystem::path> Find(std::string_view id) const;

  // Writes (replacing one of the same id) and then drops the oldest beyond the bounds; the
  // replay just written always stays. Throws std::runtime_error when the file cannot be written.
  std::filesystem::path Write(std::string_view id, std::string_view bytes);
  // A copy under the saved folder, named after the id (with a number when that name is taken).
  std::filesystem::path SaveCopy(std::string_view id, std::string_view bytes);

  // A new id for a play of `level`: the time, to the millisecond, and the level, so that the
  // names sort oldest first.
  static std::string NewId(std::int32_t level);
  static bool ValidId(std::string_view id);

 private:
  void Trim(const std::string& keep);
  std::filesystem::path _folder, _saved;
};

// Writes `bytes` to `file` through a temporary file in the same folder, synced and renamed over,
// so that a reader sees the old file or the whole new one. Throws std::runtime_error.
void WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);
// The whole file; throws std::runtime_error naming it when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& file);

}  // namespace app
