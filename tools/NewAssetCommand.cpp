// swayshot-tools new-asset ENTRY: writes a new configuration asset with its defaults, named
// as the editor's asset menu named it ("Configs/Player Config" -> configs/Player config.json).

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/PathOptions.h"
#include "engine/assets/AssetMenu.h"
#include "engine/assets/AssetPaths.h"
#include "engine/core/Reflection.h"
#include "tools/ToolCommand.h"
#include "tools/ToolTypes.h"

namespace {

// The editor's asset menu: where each configuration asset was offered and its default name.
// A type's own registration may add the same entry; the type itself must be registered.
const engine::AssetMenuEntry kMenu[] = {
    {"Configs/Player Config", "Player config", "PlayerConfig"},
    {"Configs/Camera Config", "Camera config", "CameraConfig"},
    {"Configs/SlowMotion Config", "SlowMotion config", "SlowMotionConfig"},
    {"Configs/Gun Config", "Gun config", "GunConfig"},
    {"Configs/Bullet Config", "Bullet config", "BulletConfig"},
    {"Configs/Swinging Config", "Swinging config", "SwingingConfig"},
    {"Configs/Enemy Config", "Enemy config", "EnemyConfig"},
    {"Weaponry", "New WeaponrySO", "WeaponrySO"},
    {"Tavrin/Localization SO", "Localization", "LocalizationManagerSO"},
    {"Tavrin/Debug Core SO", "Debug Core", "DebugCore"},
};

// An entry already under the same menu path is kept, so a type's own registration wins over this
// table. That holds only if the types are registered first. Calling this again adds nothing twice.
void AddMenu() {
  for (auto& e : kMenu)
    if (!engine::AssetMenu::Find(e.menuPath)) engine::AssetMenu::Add(e);
}

// A configuration type can be created as an asset but not as a component. An unknown name finds no
// type and gives false, so callers may pass whatever the user typed.
bool IsConfigType(const std::string& name) {
  const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find(name);
  return info && info->createAsset && !info->createComponent;
}

// The folder has its default here because capture_default_str copies it into the help text during
// setup. An empty assets path means the folder is searched for.
struct NewAssetArgs {
  std::string entry;
  std::string name;
  std::string folder = "configs";
  std::string assets;
  bool list = false;
};

int RunNewAsset(const NewAssetArgs& a) {
  tools::RegisterAllTypes();
  AddMenu();
  // Leaving out the entry prints the same list as --list but ends with status 1, since nothing was
  // created. With --list any entry given is ignored and the status is 0.
  if (a.list || a.entry.empty()) {
    // The columns are separated by tabs. An entry whose type is not registered is still listed,
    // with a note, although creating it would be refused below.
    for (auto& e : engine::AssetMenu::Entries())
      std::cout << e.menuPath << "\t" << e.typeName << "\t\"" << e.defaultName << "\""
                << (IsConfigType(e.typeName) ? "" : "\t(type not registered)") << "\n";
    if (!a.list) {
      std::cerr << "new-asset: name a menu entry or a type (listed above)\n";
      return 1;
    }
    return 0;
  }
  // When nothing is found, the text itself is taken as a type name: "FooConfig" would become an
  // entry of that type with the default file name "New FooConfig".
  const engine::AssetMenuEntry* found = engine::AssetMenu::Find(a.entry);
  // A registered asset type without a menu entry gets the editor's usual "New <type>".
  const engine::AssetMenuEntry entry = found ? *found : engine::AssetMenuEntry{a.entry, "New " + a.entry, a.entry};
  // The entry made above may come from a misspelt name, so the type is checked here, before any
  // folder is looked up or file written.
  if (!IsConfigType(entry.typeName)) {
    std::cerr << "new-asset: '" << a.entry << "' is no registered configuration asset type or menu entry (see new-asset --list)\n";
    return 1;
  }
  const std::filesystem::path root = a.assets.empty() ? engine::FindAssetsRoot() : std::filesystem::path(a.assets);
  // An empty name leaves the entry's default name in force. The resulting path is all that goes to
  // standard output, so a script can read it directly.
  const std::string path = engine::CreateConfigAssetFile(root, entry, a.folder, a.name);
  std::cout << path << "\n";
  return 0;
}

tools::ToolCommand newAsset{"new-asset", "Create a configuration asset with its defaults", [](CLI::App& cmd) {
                              // The parser fills these fields after this setup function returns,
                              // so they live in shared storage that the returned function keeps
                              // alive.
                              auto args = std::make_shared<NewAssetArgs>();
                              cmd.add_option("entry", args->entry, "Menu entry (\"Configs/Player Config\") or type (PlayerConfig)");
                              cmd.add_option("--name", args->name, "File name without .json (default: the entry's default name)");
                              cmd.add_option("--folder", args->folder, "Folder under the assets folder")->capture_default_str();
                              cmd.add_option("--assets", args->assets, "The assets folder (default: found as the game finds it)")
                                  ->check(app::ExistingFolder("an assets folder"));
                              cmd.add_flag("--list", args->list, "List the menu entries");
                              return [args] { return RunNewAsset(*args); };
                            }};

}  // namespace
