/*
 * Registers the test types under the names used in the JSON files, and manages a scratch folder
 * that is made under a random name and removed with its object.
 */
#include "tests/engine/assets/AssetTestTypes.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "engine/assets/AssetTypes.h"

namespace asset_test {

// The log is built on first use and returned by reference, so callers can clear it.
std::vector<std::string>& Probe::Log() {
  static std::vector<std::string> log;
  return log;
}

void RegisterTestTypes() {
  auto& r = engine::TypeRegistry::Instance();
  engine::RegisterConfigAsset<TestConfig>("TestConfig", "Configs/Test Config", "Test config");
  r.Register<OtherConfig>("OtherConfig");
  r.Register<Mover>("Mover");
  r.Register<Holder>("Holder");
  r.Register<Shelf>("Shelf");
  r.Register<Probe>("Probe");
}

TempAssets::TempAssets() {
  std::random_device rd;
  _root = std::filesystem::temp_directory_path() / ("swayshot-assets-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(_root);
}

TempAssets::~TempAssets() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_root, ec);
}

// Missing parent folders are created, and an existing file is replaced.
void TempAssets::Write(const std::string& path, const std::string& text) const {
  const auto file = _root / path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path FixturesRoot() { return std::filesystem::path(SWAYSHOT_SOURCE_DIR) / "tests/engine/assets/fixtures"; }

}  // namespace asset_test
