#pragma once
// Registering the types that asset files name.
//
// A module registers each of its component and configuration-asset types once, at start-up,
// before anything is loaded, from one function of its own that the app (and swayshot-tools)
// call, e.g. in game/weapons/WeaponTypes.cpp:
//
//   void RegisterWeaponTypes() {
//     engine::TypeRegistry::Instance().Register<Gun>("Gun");            // a component
//     engine::RegisterConfigAsset<GunConfig>("GunConfig", "Configs/Gun Config", "Gun config");
//   }
//
// The name is the one written in files ("type": "Gun"). Fields come from the type's Describe.
// Registration from static initialisers is not used: the linker drops unreferenced objects of
// static libraries, and the tools would miss those types.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {

// An entry of the "new asset" menu: where the editor offered the asset and its default name.
struct AssetMenuEntry {
  std::string menuPath;     // "Configs/Player Config"
  std::string defaultName;  // "Player config": the file name of a new asset
  std::string typeName;     // "PlayerConfig"
};

class AssetMenu {
 public:
  static void Add(AssetMenuEntry entry);  // adding the same entry twice is harmless
  static const std::vector<AssetMenuEntry>& Entries();
  // By menu path or by type name; nullptr when unknown.
  static const AssetMenuEntry* Find(std::string_view menuPathOrType);
};

template <class T>
void RegisterConfigAsset(const std::string& typeName, const std::string& menuPath, const std::string& defaultName) {
  TypeRegistry::Instance().Register<T>(typeName);
  AssetMenu::Add({menuPath, defaultName, typeName});
}

}  // namespace engine
