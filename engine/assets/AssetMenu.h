#pragma once
// Creating new configuration assets with their defaults, as the editor's asset menu did.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Value.h"

namespace engine {

// {"type": ..., "fields": {every field at its default}}. Throws std::invalid_argument for a
// type that is not a registered configuration asset.
Value DefaultConfigAsset(const std::string& typeName);

// Writes a new asset of the entry's type with its defaults as `<root>/<folder>/<name>.json`
// (name: the entry's default name). An existing file is never overwritten: " 1", " 2", ... are
// appended to the name. Returns the new asset's path relative to the root.
std::string CreateConfigAssetFile(const std::filesystem::path& root, const AssetMenuEntry& entry,
                                  std::string_view folder = "configs", std::string_view name = {});

}  // namespace engine
