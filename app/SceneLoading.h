#pragma once
// Scene management as the game-scene switching uses it: load a named scene additively in
// the background with a completion call, look a loaded scene up by name, test a handle,
// unload without waiting, make a scene the active one. The scene layer answers it.

#include <cstdint>
#include <functional>
#include <string>

namespace app {

// Refers to a loaded scene; stops being valid once the scene is gone.
struct SceneHandle {
  std::int32_t id = 0;  // 0: no scene
  std::uint32_t generation = 0;
  friend bool operator==(const SceneHandle&, const SceneHandle&) = default;
};

class ISceneLoading {
 public:
  virtual ~ISceneLoading() = default;
  // `onLoaded` runs on the main loop once the scene is in the world.
  virtual void LoadSceneAdditiveAsync(const std::string& name, std::function<void()> onLoaded) = 0;
  // The invalid handle when no loaded scene has that name.
  virtual SceneHandle GetSceneByName(const std::string& name) = 0;
  virtual bool IsValid(SceneHandle scene) = 0;
  virtual void UnloadSceneAsync(SceneHandle scene) = 0;
  virtual void SetActiveScene(SceneHandle scene) = 0;
};

}  // namespace app
