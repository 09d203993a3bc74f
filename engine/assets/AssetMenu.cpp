/*
 * Keeps one process-wide list of menu entries and turns an entry into a new JSON asset file. The
 * document comes from a freshly created object of the registered type, whose fields are written
 * through a context that accepts only null references. The file name is then claimed on disk
 * before the document is written to it.
 */
#include "engine/assets/AssetMenu.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "engine/assets/AssetPaths.h"
#include "engine/assets/JsonFormat.h"

namespace engine {

namespace {

// The list is constructed on the first call, so Add also works from another file's static
// initialiser, whatever order those run in.
std::vector<AssetMenuEntry>& MenuEntries() {
  static std::vector<AssetMenuEntry> entries;
  return entries;
}

// Defaults hold no references to other assets; anything else is a mistake in a constructor.
class DefaultsContext : public FieldContext {
 public:
  Value WriteObject(const GameObject* o) override { return Refuse(o); }
  Value WriteComponent(const Component* c) override { return Refuse(c); }
  Value WriteAsset(const void* a, const std::type_info&) override { return Refuse(a); }
  GameObject* ReadObject(const Value&) override { throw std::logic_error("not for reading"); }
  Component* ReadComponent(const Value&, const std::type_info&) override { throw std::logic_error("not for reading"); }
  std::shared_ptr<void> ReadAsset(const Value&, const std::type_info&) override { throw std::logic_error("not for reading"); }

 private:
  static Value Refuse(const void* p) {
    if (p) throw FieldError("", "a default refers to an object or asset; defaults can only be null references");
    return Value();
  }
};

}  // namespace

// Repeating an identical registration is ignored; the same menu path with another type or default
// name throws.
void AssetMenu::Add(AssetMenuEntry entry) {
  for (auto& e : MenuEntries()) {
    if (e.menuPath == entry.menuPath) {
      if (e.typeName == entry.typeName && e.defaultName == entry.defaultName) return;
      throw std::logic_error("asset menu entry '" + entry.menuPath + "' is registered twice");
    }
  }
  MenuEntries().push_back(std::move(entry));
}

const std::vector<AssetMenuEntry>& AssetMenu::Entries() { return MenuEntries(); }

// Menu paths are tried over the whole list before type names, and the earliest entry of a type
// wins. The pointer refers into the vector, so a later Add can invalidate it.
const AssetMenuEntry* AssetMenu::Find(std::string_view key) {
  for (auto& e : MenuEntries())
    if (e.menuPath == key) return &e;
  for (auto& e : MenuEntries())
    if (e.typeName == key) return &e;
  return nullptr;
}

Value DefaultConfigAsset(const std::string& typeName) {
  const TypeInfo* info = TypeRegistry::Instance().Find(typeName);
  if (!info || !info->createAsset || info->createComponent)
    throw std::invalid_argument("'" + typeName + "' is not a registered configuration asset type");
  std::shared_ptr<void> asset = info->createAsset();
  DefaultsContext c;
  try {
    return Value::Map{{"type", typeName}, {"fields", WriteFields(*info, asset.get(), c)}};
  } catch (FieldError& e) {
    // Rethrown so that the message names the type and the field's path.
    throw std::invalid_argument(typeName + ": " + e.Path() + ": " + e.what());
  }
}

std::string CreateConfigAssetFile(const std::filesystem::path& root, const AssetMenuEntry& entry, std::string_view folder,
                                  std::string_view name) {
  const std::string base = name.empty() ? entry.defaultName : std::string(name);
  if (base.find('/') != std::string::npos) throw std::invalid_argument("an asset name has no '/': '" + base + "'");
  // Built before the disk is touched, so an unregistered type throws without leaving a folder or
  // file behind.
  const Value doc = DefaultConfigAsset(entry.typeName);
  const std::string dir = folder.empty() ? std::string() : NormalizeAssetPath(folder);
  // With base "Gun" this tries "Gun.json", then "Gun 1.json", up to "Gun 9999.json".
  for (int n = 0; n < 10000; ++n) {
    std::string file = base;
    if (n) {
      file += ' ';
      file += std::to_string(n);
    }
    file += ".json";
    std::string rel = NormalizeAssetPath(dir.empty() ? file : dir + "/" + file);
    const std::filesystem::path path = ResolveAssetPath(root, rel);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) continue;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + path.parent_path().string() + ": " + ec.message());
    // Claim the name first so that two tools running at once never write the same file.
    {
      // The "x" mode makes fopen fail if the file exists, so check and creation are one step; the
      // exists() test above cannot guarantee that.
      std::FILE* f = std::fopen(path.c_str(), "wx");
      if (!f && errno == EEXIST) continue;  // taken meanwhile: try the next name
      if (!f)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno) +
                                 " (expected a folder the tool can write)");
      std::fclose(f);
    }
    WriteJsonFile(path, doc);
    return rel;
  }
  throw std::runtime_error("no free file name for '" + base + "' in " + (root / dir).string());
}

}  // namespace engine
