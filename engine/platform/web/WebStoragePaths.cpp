// The web backend of the storage paths and of lasting storage: the assets are the packaged
// data file, mounted at /assets; saved data lives in /save, a folder of emscripten's IndexedDB
// file system. Its files are read from IndexedDB before the game starts and copied back after
// every write that must last (a committed save, an outbox commit, the page being hidden), so
// closing the tab right after a win keeps the win. The mount and the first read happen before
// main() runs (storage.pre.js holds main back until they are done).

#include <emscripten.h>

#include <cstdint>
#include <utility>

#include "engine/core/Log.h"
#include "engine/platform/StoragePaths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAssetsFolder = "/assets";
constexpr const char* kDataFolder = "/save";

class WebStoragePaths final : public IStoragePaths {
 public:
  fs::path AssetsRoot() const override { return kAssetsFolder; }
  fs::path DataDirectory() const override { return kDataFolder; }
};

// One copy to IndexedDB at a time; a request during one makes one more after it.
struct SyncState {
  bool running = false;
  bool again = false;
};
SyncState& Sync() {
  static SyncState s;
  return s;
}

void StartSync();

}  // namespace

}  // namespace engine

// The copy to IndexedDB; its end calls swayshot_storage_synced.
EM_JS(void, swayshot_js_syncfs, (), {
  FS.syncfs(
      false, function(err) {
        if (err) console.warn('saved data: FS.syncfs: ' + err);
        Module['_swayshot_storage_synced'](err ? 0 : 1);
      });
});

extern "C" {
EMSCRIPTEN_KEEPALIVE void swayshot_storage_synced(int ok) {
  auto& s = engine::Sync();
  s.running = false;
  if (!ok) engine::Log::Warning("saved data: the copy to IndexedDB failed; trying again with the next save");
  if (std::exchange(s.again, false)) engine::StartSync();
}
}

namespace engine {

namespace {

void StartSync() {
  auto& s = Sync();
  if (s.running) {
    s.again = true;
    return;
  }
  s.running = true;
  swayshot_js_syncfs();
}

}  // namespace

const IStoragePaths& StoragePaths() {
  static const WebStoragePaths kPaths;
  return kPaths;
}

void StorageWritten() { StartSync(); }

}  // namespace engine
