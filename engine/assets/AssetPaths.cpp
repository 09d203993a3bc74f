/*
 * Finds the assets folder and converts between files on disk and slash-separated paths relative to
 * it. NormalizeAssetPath judges a path by its text alone; ResolveAssetPath builds on it and then
 * compares canonical paths, which is where symbolic links come in. AssetPathOfFile goes the other
 * way and sends its result through the same normalizing.
 */
#include "engine/assets/AssetPaths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

fs::path ExecutableDir() {
  // If the link cannot be read the result is empty, and the caller's `/ "assets"` then means a
  // folder in the working directory.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

bool IsDir(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// True when `p` lies inside `root` (both canonical).
bool Inside(const fs::path& root, const fs::path& p) {
  // Compares whole path parts, not characters: "/x/assets2" is not inside "/x/assets". The root
  // counts as inside itself.
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  return true;
}

// Plain names joined by single slashes, no "." or "..": already what normalizing gives.
// Most references in files are like this, and lexical normalization is costly.
bool IsPlainPath(std::string_view p) {
  if (p.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    // After the last slash find gives npos, which min turns into the size. A trailing slash leaves
    // an empty last part, so "a/" is not plain.
    const std::size_t end = std::min(p.find('/', start), p.size());
    const std::string_view part = p.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
      if (c == '\\' || c == '\0') return false;
    if (end == p.size()) return true;
    start = end + 1;
  }
}

}  // namespace

fs::path FindAssetsRoot() {
  // An empty variable counts as unset, but a wrong one throws instead of falling through to the
  // other places.
  if (const char* env = std::getenv("SWAYSHOT_ASSETS"); env && *env) {
    if (!IsDir(env)) throw std::runtime_error(std::string("SWAYSHOT_ASSETS names no folder: ") + env);
    return fs::path(env);
  }
  if (fs::path beside = ExecutableDir() / "assets"; IsDir(beside)) return beside;
#ifdef SWAYSHOT_SOURCE_ASSETS
  if (IsDir(SWAYSHOT_SOURCE_ASSETS)) return fs::path(SWAYSHOT_SOURCE_ASSETS);
#endif
  throw std::runtime_error("no assets folder found: set SWAYSHOT_ASSETS or put assets/ next to the program");
}

std::string NormalizeAssetPath(std::string_view relative) {
  if (IsPlainPath(relative)) return std::string(relative);
  if (relative.empty()) throw std::invalid_argument("expected an asset path, got an empty string");
  if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos)
    throw std::invalid_argument("asset paths use '/' and no control characters: '" + std::string(relative) + "'");
  fs::path p(relative);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory())
    throw std::invalid_argument("expected a path relative to the assets folder, got '" + std::string(relative) + "'");
  fs::path n = p.lexically_normal();
  // "a/../b.json" has become "b.json" and passes; "a/../../b" has become "../b" and "a/.." has
  // become ".", both refused.
  if (n.empty() || n == "." || *n.begin() == "..")
    throw std::invalid_argument("asset path '" + std::string(relative) + "' leaves the assets folder");
  std::string s = n.generic_string();
  if (s.back() == '/') throw std::invalid_argument("asset path '" + std::string(relative) + "' names a folder");
  return s;
}

namespace {
// The root's own canonical form, kept: every asset path is checked against the same root, and
// working it out again costs a readlink for each part of the root's path.
fs::path CanonicalRoot(const fs::path& root, std::error_code& ec) {
  // One entry per thread, so no lock is needed. It is replaced when a different root is asked for;
  // failures are not kept.
  thread_local fs::path lastRoot, lastCanonical;
  if (!lastRoot.empty() && root == lastRoot) return lastCanonical;
  fs::path c = fs::weakly_canonical(root, ec);
  if (ec) return c;
  lastRoot = root;
  lastCanonical = c;
  return c;
}
}  // namespace

fs::path ResolveAssetPath(const fs::path& root, std::string_view relative) {
  fs::path file = root / NormalizeAssetPath(relative);
  std::error_code ec;
  const fs::path croot = CanonicalRoot(root, ec);
  // weakly_canonical accepts a path whose last parts do not exist, so a file still to be created
  // can be checked too.
  const fs::path cfile = fs::weakly_canonical(file, ec);
  if (!ec && !Inside(croot, cfile))
    throw std::invalid_argument("asset path '" + std::string(relative) + "' leaves the assets folder");
  return file;
}

std::string AssetPathOfFile(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  fs::path f = file;
  // The working directory wins when the name exists in both places.
  if (f.is_relative() && !fs::exists(f, ec) && fs::exists(root / f, ec)) f = root / f;
  const fs::path croot = fs::weakly_canonical(root, ec);
  const fs::path cfile = fs::weakly_canonical(f, ec);
  if (ec || !Inside(croot, cfile) || cfile == croot)
    throw std::invalid_argument("'" + file.string() + "' is not a file inside the assets folder " + root.string());
  return NormalizeAssetPath(cfile.lexically_relative(croot).generic_string());
}

}  // namespace engine
