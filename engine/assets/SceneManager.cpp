/*
 * Loads scene files into one shared world under fresh ids and tracks each in a record. The manager
 * owns the records and handles hold weak references, so a handle turns invalid when its scene is
 * unloaded. Asynchronous calls post a closure to the world that runs the same steps as the direct
 * ones.
 */
#include "engine/assets/SceneManager.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

bool SceneHandle::IsValid() const {
  auto r = _record.lock();
  return r && r->loaded;
}

SceneManager::SceneManager(World& world, AssetDatabase& assets) : _world(world), _assets(assets) {}

// Destroying _alive with the manager is what expires the weak pointers held by posted closures,
// which then return without touching it.
SceneManager::~SceneManager() { *_alive = false; }

SceneManager& SceneManager::Install(World& world, const std::filesystem::path& root) {
  AssetDatabase* db = world.GetSystem<AssetDatabase>();
  // The database comes first because the manager keeps a reference to it. If one is already there,
  // root is not used.
  if (!db) db = &world.AddSystem<AssetDatabase>(world, root);
  if (SceneManager* existing = world.GetSystem<SceneManager>()) return *existing;
  return world.AddSystem<SceneManager>(world, *db);
}

std::string SceneManager::ScenePath(const std::string& name) { return "scenes/" + name + ".json"; }

SceneHandle SceneManager::LoadScene(const std::string& name) {
  if (name.empty()) throw AssetError("", "", "expected a scene name, got an empty string");
  // Never reused: a scene whose start-up code threw must not share its id with the next one.
  const std::int32_t id = _nextId++;
  try {
    _assets.LoadSceneObjects(ScenePath(name), id);  // a broken file throws before anything is kept
  } catch (const AssetError&) {
    throw;
  } catch (const std::exception& e) {
    // The file was sound but the scene's own start-up (injection, a creation step) threw:
    // take back what it built rather than leave half a scene running.
    _world.DestroyImmediate(_world.RootObjects(id));
    throw AssetError(ScenePath(name), "", std::string("the scene failed while starting: ") + e.what());
  }
  auto r = std::make_shared<Record>();
  r->id = id;
  r->name = name;
  _scenes.push_back(r);
  return SceneHandle(r);
}

void SceneManager::LoadSceneAsync(const std::string& name, Loaded onLoaded, Failed onFailed) {
  std::weak_ptr<bool> alive = _alive;
  _world.Post([this, alive, name, onLoaded = std::move(onLoaded), onFailed = std::move(onFailed)] {
    if (alive.expired()) return;
    SceneHandle h;
    try {
      h = LoadScene(name);
    } catch (const AssetError& e) {
      Log::Error("scene '{}' did not load:\n{}", name, e.what());
      if (onFailed) onFailed(e);
      return;
    }
    if (onLoaded) onLoaded(h);
  });
}

SceneHandle SceneManager::GetSceneByName(const std::string& name) const {
  for (auto& r : _scenes)
    if (r->loaded && !r->unloading && r->name == name) return SceneHandle(r);
  return {};
}

std::vector<SceneHandle> SceneManager::LoadedScenes() const {
  std::vector<SceneHandle> out;
  for (auto& r : _scenes)
    if (r->loaded) out.push_back(SceneHandle(r));
  return out;
}

bool SceneManager::UnloadSceneAsync(const SceneHandle& scene, std::function<void()> onUnloaded) {
  auto r = scene._record.lock();
  // The unloading flag refuses a second request while the first is still queued.
  if (!r || !r->loaded || r->unloading) return false;
  r->unloading = true;
  std::weak_ptr<bool> alive = _alive;
  _world.Post([this, alive, r, onUnloaded = std::move(onUnloaded)] {
    if (alive.expired()) return;
    // If UnloadScene got there first, this does nothing, and onUnloaded is still called.
    Unload(r);
    if (onUnloaded) onUnloaded();
  });
  return true;
}

bool SceneManager::UnloadScene(const SceneHandle& scene) {
  auto r = scene._record.lock();
  if (!r || !r->loaded) return false;
  Unload(r);
  return true;
}

// Callers pass their own shared_ptr, not an element of _scenes, since the erase below would shift
// it.
void SceneManager::Unload(const std::shared_ptr<Record>& r) {
  if (!r->loaded) return;
  // Kept objects moved to the persistent scene, so they are not among these roots.
  _world.DestroyImmediate(_world.RootObjects(r->id));
  r->loaded = false;
  std::erase(_scenes, r);
  // If scene 2 of 1, 2 and 3 was active, scene 1, the earliest still loaded, takes over; with none
  // left the id is 0.
  if (_world.ActiveSceneId() == r->id) _world.SetActiveSceneId(_scenes.empty() ? 0 : _scenes.front()->id);
}

bool SceneManager::SetActiveScene(const SceneHandle& scene) {
  if (!scene.IsValid()) return false;
  _world.SetActiveSceneId(scene.Id());
  return true;
}

// Gives the invalid handle when the active id belongs to no loaded scene, as with 0.
SceneHandle SceneManager::ActiveScene() const {
  for (auto& r : _scenes)
    if (r->id == _world.ActiveSceneId()) return SceneHandle(r);
  return {};
}

}  // namespace engine
