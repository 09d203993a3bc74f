#pragma once
// Where the game finds its assets and keeps its saved data: one interface, one file per
// platform backend (desktop/DesktopStoragePaths.cpp on desktop Linux, web/WebStoragePaths.cpp in
// a browser). A phone's backend answers with the app's own storage: the assets unpacked there
// from the package, and its private data folder.

#include <filesystem>

namespace engine {

class IStoragePaths {
 public:
  virtual ~IStoragePaths() = default;
  // The folder the asset layer reads as its root (scenes, templates, configurations, fonts).
  // Throws std::runtime_error when there is none.
  virtual std::filesystem::path AssetsRoot() const = 0;
  // The folder for saved data (the preference store). Throws PreferenceStoreError when the
  // platform names none.
  virtual std::filesystem::path DataDirectory() const = 0;
};

// The backend of this build.
const IStoragePaths& StoragePaths();

// Says that files in the data directory were written and must outlive this run (a committed
// save, an outbox commit). On the desktop they do once written. In a browser the folder lives in
// memory and is copied to IndexedDB now, asynchronously (one copy at a time; a call during one
// makes another after it).
void StorageWritten();

}  // namespace engine
