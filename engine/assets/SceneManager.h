#pragma once
// Scenes: files under assets/scenes/, loaded additively into one world by name. Loads and
// unloads are asynchronous: they run on the main loop at the start of the next frame (World::Post)
// and report completion there. A scene handle stays valid from the completion of its load until
// its unload completes; objects marked with World::KeepAcrossUnloads survive the unload.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"

namespace engine {

class SceneManager;

class SceneHandle {
 public:
  SceneHandle() = default;  // the invalid handle
  // The scene is loaded and its unload has not completed.
  bool IsValid() const;
  std::int32_t Id() const { return _id; }  // 0 for the invalid handle
  const std::string& Name() const { return _name; }
  friend bool operator==(const SceneHandle& a, const SceneHandle& b) { return a._id == b._id; }

 private:
  friend class SceneManager;
  struct Record {
    std::int32_t id = 0;
    std::string name;
    bool loaded = true;
    bool unloading = false;
  };
  explicit SceneHandle(const std::shared_ptr<Record>& r) : _record(r), _id(r->id), _name(r->name) {}
  std::weak_ptr<Record> _record;
  std::int32_t _id = 0;
  std::string _name;
};

class SceneManager : public System {
 public:
  using Loaded = std::function<void(SceneHandle)>;
  using Failed = std::function<void(const AssetError&)>;

  SceneManager(World& world, AssetDatabase& assets);
  ~SceneManager() override;

  // Adds an AssetDatabase over `root` and a SceneManager to the world as systems, so that
  // world.GetSystem<AssetDatabase>() and world.GetSystem<SceneManager>() find them.
  static SceneManager& Install(World& world, const std::filesystem::path& root);

  // "game" -> "scenes/game.json".
  static std::string ScenePath(const std::string& name);

  // Loads at once (start-up, tools, tests). Throws AssetError; a failed load changes nothing.
  SceneHandle LoadScene(const std::string& name);
  // Loads additively on the next frame and then calls onLoaded on the main loop. A load that
  // fails logs the problems and calls onFailed instead (never onLoaded).
  void LoadSceneAsync(const std::string& name, Loaded onLoaded = {}, Failed onFailed = {});

  // The first loaded scene of that name whose unload has not started, or the invalid handle.
  SceneHandle GetSceneByName(const std::string& name) const;
  std::vector<SceneHandle> LoadedScenes() const;

  // Destroys the scene's root objects on the next frame (not those kept across unloads).
  // Returns false, doing nothing, for an invalid handle or one already being unloaded.
  bool UnloadSceneAsync(const SceneHandle& scene, std::function<void()> onUnloaded = {});
  bool UnloadScene(const SceneHandle& scene);

  // New objects go into the active scene. False for an invalid handle.
  bool SetActiveScene(const SceneHandle& scene);
  SceneHandle ActiveScene() const;

 private:
  using Record = SceneHandle::Record;
  void Unload(const std::shared_ptr<Record>& r);

  World& _world;
  AssetDatabase& _assets;
  std::vector<std::shared_ptr<Record>> _scenes;  // in load order
  std::int32_t _nextId = 1;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace engine
