#pragma once
// Where the game finds its assets and keeps its saved data: one interface, one file per
// platform backend (DesktopStoragePaths.cpp on desktop Linux). A phone's backend answers with
// the app's own storage: the assets unpacked there from the package, and its private data folder.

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

}  // namespace engine
