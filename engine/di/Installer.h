#pragma once
// A component that fills the container of its scene. The scene's installers run, in
// hierarchy order, before any other component of the scene is injected or created.

#include "engine/core/Component.h"
#include "engine/di/Container.h"

namespace engine::di {

class Installer : public Component {
 public:
  virtual void InstallBindings(Container& container) = 0;
};

}  // namespace engine::di
