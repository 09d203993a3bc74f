#pragma once
// The injection context of a world: one container, hooked into the world's injection step.
// The first time a component of a scene is about to be injected, the installers of that
// scene run (every Installer on its objects, active or not, in hierarchy order), then the
// container finishes installing; only then are the scene's components injected and created.

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/di/Container.h"
#include "engine/di/Installer.h"

namespace engine::di {

class Context : public System {
 public:
  // Adds itself to the world as its injector; the world owns it (world.AddSystem<Context>()).
  explicit Context(World& world);
  ~Context() override;

  Container& container() { return _container; }
  // Runs the installers of a scene now (the scene loader may call it before activating
  // the scene's objects); does nothing for a scene already installed.
  void InstallScene(std::int32_t scene);
  bool IsSceneInstalled(std::int32_t scene) const { return _installed.count(scene) != 0; }

  void OnFrameStart(World& world) override;

  static Context* Of(World& world) { return world.GetSystem<Context>(); }

 private:
  void OnInject(Component& c);

  World& _world;
  Container _container;
  std::set<std::int32_t> _installed;
  std::vector<Handle<Installer>> _ran;
};

}  // namespace engine::di
