#pragma once
// Scene loading for the game-scene switching, answered by the world's scene manager.

#include <map>

#include "app/SceneLoading.h"
#include "engine/assets/SceneManager.h"

namespace engine {
class World;
}

namespace app {

class SceneManagerLoading : public ISceneLoading {
 public:
  explicit SceneManagerLoading(engine::World& world) : _world(world) {}

  void LoadSceneAdditiveAsync(const std::string& name, std::function<void()> onLoaded) override;
  SceneHandle GetSceneByName(const std::string& name) override;
  bool IsValid(SceneHandle scene) override;
  void UnloadSceneAsync(SceneHandle scene) override;
  void SetActiveScene(SceneHandle scene) override;

 private:
  engine::SceneManager* Manager() const;
  const engine::SceneHandle* Find(SceneHandle scene) const;

  engine::World& _world;
  std::map<std::int32_t, engine::SceneHandle> _known;  // handles given out, by scene id
};

}  // namespace app
