#pragma once
// Loads asset files into a world: configuration assets (shared, once per path), templates
// (object hierarchies that never run and are only copied) and scenes (live objects).
//
// File forms, all JSON, paths relative to the assets root:
//   configuration asset  {"type": "PlayerConfig", "fields": {"MovementSpeed": 12}}
//                        a field left out keeps the struct's default.
//   template or scene    {"objects": [object...]}   (a template has exactly one root)
//   object               {"id": 1, "name": "Gun", "active": true, "layer": 0,
//                         "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
//                         "scale": [x, y, z], "components": [component...], "children": [object...]}
//                        every key is optional; a missing one reads as the default shown
//                        (active, layer 0, no offset, no rotation, scale 1, enabled).
//   component            {"type": "Gun", "id": 2, "enabled": true, "fields": {...}}
//   copy of a template   {"template": "prefabs/enemy.json", "name": ..., "position": ...,
//                         "set": {"Enemy": {"_hp": 3}}, "components": [...], "children": [...]}
//                        the object is a copy of the template's hierarchy; the other keys change
//                        or add to it ("set": fields of the copy's root components, by type).
// References in fields:
//   null                                   nothing
//   {"ref": 3}                             the object or component with id 3 in this file
//   {"ref": 3, "component": "Gun"}         the Gun on object 3
//   {"asset": "prefabs/bullet.json"}       a template's root object, or a configuration asset
//   {"asset": "prefabs/gun.json", "component": "Gun"}   the Gun on a template's root
//   {"asset": "prefabs/gun.json", "ref": 7}             object or component 7 of a template
// Ids are integers, unique within a file. A component reference without "component" takes
// the component of exactly the field's type. A DeferredRef field given {"asset": ...} only
// checks that the file is there; the template loads when the reference is first followed.
//
// Text nested deeper than kMaxJsonDepth (512) arrays and objects is refused as it is read, so
// a hierarchy is at most about 250 objects deep; it is built without recursion either way.
//
// Bad data never half-loads: everything a load creates (including the templates and assets it
// pulls in) is rolled back when any problem is found, and AssetError lists every problem with
// its file and JSON path.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/assets/AssetPaths.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

class AssetDatabase : public System {
 public:
  explicit AssetDatabase(World& world, std::filesystem::path root = FindAssetsRoot());
  ~AssetDatabase() override;
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  World& world() const { return *_world; }
  const std::filesystem::path& Root() const { return _root; }

  // --- Loading (every call throws AssetError and leaves everything as it was) -------
  template <class T>
  std::shared_ptr<T> LoadConfig(std::string_view path) {
    return std::static_pointer_cast<T>(LoadConfig(path, typeid(T)));
  }
  // typeid(void) accepts a configuration asset of any type.
  std::shared_ptr<void> LoadConfig(std::string_view path, const std::type_info& type);

  // The root of the template hierarchy held by the file (loaded once per path).
  GameObject& LoadTemplate(std::string_view path);

  // The file's objects as live objects of scene `sceneId`. They are built inactive and
  // activated together once every reference resolved: every component of the scene is
  // injected before any is created. Returns the root objects in file order.
  std::vector<GameObject*> LoadSceneObjects(std::string_view path, std::int32_t sceneId);

  // Loads whatever the file holds (a scene under scenes/, otherwise a template or a
  // configuration asset) and keeps no scene objects: runs no component code.
  void CheckFile(std::string_view path);

  // --- What is loaded -----------------------------------------------------------------
  bool IsLoaded(std::string_view path) const;
  const std::string* PathOf(const GameObject& templateRoot) const;
  const std::string* PathOfConfig(const void* asset) const;

  // --- Writing ------------------------------------------------------------------------
  // The file contents for these hierarchies. References inside them become local ids;
  // references to loaded templates and assets become their paths; anything else throws
  // std::invalid_argument. Copies of templates are written out in full.
  Value WriteHierarchy(const std::vector<const GameObject*>& roots) const;
  // {"type": ..., "fields": {...}} for a configuration asset of a registered type.
  Value WriteConfig(const void* asset, const std::type_info& type) const;
  template <class T>
  Value WriteConfig(const T& asset) const {
    return WriteConfig(&asset, typeid(T));
  }

 private:
  class Loader;
  class Writer;
  class DeferredTemplates;
  class HierarchyReader;
  struct Session;
  struct ConfigEntry {
    std::shared_ptr<void> asset;
    const TypeInfo* info = nullptr;
    std::string typeName;
  };
  struct TemplateEntry {
    Handle<GameObject> root;
    std::unordered_map<std::int64_t, Handle<Object>> ids;
  };
  enum class Build { Template, Scene };

  template <class F>
  void RunSession(std::string_view file, F&& body);
  std::shared_ptr<void> LoadConfigIn(const std::string& path, const std::type_info& type);
  const ConfigEntry& LoadConfigEntry(const std::string& path);
  TemplateEntry& LoadTemplateIn(const std::string& path);
  std::vector<GameObject*> BuildHierarchy(const std::string& path, const Value& doc, Build kind, std::int32_t sceneId,
                                          std::vector<bool>* rootActive, TemplateEntry* entry);
  GameObject& MakeInstance(const Value& templatePath, GameObject* parent, bool asTemplate, std::int32_t sceneId, bool* wasActive);
  Value ReadFile(const std::string& path);
  void Rollback(Session& s);
  const TemplateEntry* TemplateOf(const GameObject& o, std::string* path) const;

  World* _world;
  std::filesystem::path _root;
  std::unordered_map<std::string, ConfigEntry> _configs;
  std::unordered_map<const void*, std::string> _configPaths;
  std::unordered_map<std::string, TemplateEntry> _templates;
  std::unordered_map<const GameObject*, std::string> _templatePaths;
  Session* _session = nullptr;
  std::shared_ptr<DeferredTemplates> _deferred;  // deferred references load through it
};

// The registered name of a type, or its C++ name: for messages.
std::string TypeNameOf(const std::type_info& type);

}  // namespace engine
