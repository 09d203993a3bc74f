#pragma once
// One notice on top of everything once a save of the player's progress has failed (a full
// disk, a data folder taken away): play goes on, and the player knows that what they win now
// is not kept. Shown once per run, however many saves fail after it. A world system, not an
// object: it adds nothing to the scene until it has something to say, and it finds the save
// service anew each frame, so a reloaded game scene is watched as well.

#include "engine/core/World.h"

namespace app {

class SaveFailureNotice : public engine::System {
 public:
  static constexpr const char* kObjectName = "Save failure notice";
  static constexpr const char* kText = "Progress cannot be saved";

  void OnRender(engine::World& world) override;
  bool Shown() const { return _shown; }

 private:
  bool _shown = false;
};

}  // namespace app
