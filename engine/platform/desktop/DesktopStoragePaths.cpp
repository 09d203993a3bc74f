// The desktop backend of the storage paths: the assets folder as the asset layer finds it
// ($SWAYSHOT_ASSETS, next to the program, the source tree), saved data under XDG's data home.

#include <cstdlib>

#include "engine/assets/AssetPaths.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

class DesktopStoragePaths final : public IStoragePaths {
 public:
  fs::path AssetsRoot() const override { return FindAssetsRoot(); }

  fs::path DataDirectory() const override {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "swayshot";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "swayshot";
    throw PreferenceStoreError("no data directory: neither XDG_DATA_HOME nor HOME is set (use --data-dir)");
  }
};

}  // namespace

const IStoragePaths& StoragePaths() {
  static const DesktopStoragePaths kPaths;
  return kPaths;
}

// SQLite has made every commit durable before it returns.
void StorageWritten() {}

}  // namespace engine
