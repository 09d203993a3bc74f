/*
 * Translates between the app's small scene handles and the engine's, and passes the work on to the
 * world's scene manager. GetSceneByName records the engine handle under its id, and the other
 * handle calls look it up there, so a scene must be fetched by name before it can be unloaded or
 * made active. An id not on record is ignored, or reported as not valid.
 */
#include "app/SceneManagerLoading.h"

#include <stdexcept>

#include "engine/core/World.h"

namespace app {

engine::SceneManager* SceneManagerLoading::Manager() const {
  engine::SceneManager* m = _world.GetSystem<engine::SceneManager>();
  if (!m) throw std::logic_error("scene switching needs the world's scene manager, and there is none");
  return m;
}

const engine::SceneHandle* SceneManagerLoading::Find(SceneHandle scene) const {
  auto it = _known.find(scene.id);
  return it == _known.end() ? nullptr : &it->second;
}

void SceneManagerLoading::LoadSceneAdditiveAsync(const std::string& name, std::function<void()> onLoaded) {
  // A load that fails is logged by the manager; the completion never comes.
  Manager()->LoadSceneAsync(name, [onLoaded = std::move(onLoaded)](const engine::SceneHandle&) {
    if (onLoaded) onLoaded();
  });
}

SceneHandle SceneManagerLoading::GetSceneByName(const std::string& name) {
  engine::SceneHandle h = Manager()->GetSceneByName(name);
  if (!h.IsValid()) return {};
  // Drops the entries of scenes that are gone, which would otherwise pile up over repeated loads
  // and unloads.
  std::erase_if(_known, [](const auto& kv) { return !kv.second.IsValid(); });
  _known[h.Id()] = h;
  return SceneHandle{h.Id(), 0};
}

bool SceneManagerLoading::IsValid(SceneHandle scene) {
  const engine::SceneHandle* h = Find(scene);
  return h && h->IsValid();
}

void SceneManagerLoading::UnloadSceneAsync(SceneHandle scene) {
  if (const engine::SceneHandle* h = Find(scene)) Manager()->UnloadSceneAsync(*h);
}

void SceneManagerLoading::SetActiveScene(SceneHandle scene) {
  if (const engine::SceneHandle* h = Find(scene)) Manager()->SetActiveScene(*h);
}

}  // namespace app
