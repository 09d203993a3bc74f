#pragma once
// One notice on top of everything once a save of the player's progress has failed (a full
// disk, a data folder taken away): play goes on, and the player knows that what they win now
// is not kept. Shown once per run, however many saves fail after it.

#include <cstdint>

#include "engine/core/Component.h"

namespace Tavrin::Services::Saves {
class PrefsSaveManager;
}

namespace app {

class SaveFailureNotice : public engine::Component {
 public:
  static constexpr const char* kObjectName = "Save failure notice";
  static constexpr const char* kText = "Progress cannot be saved";

  void Watch(const Tavrin::Services::Saves::PrefsSaveManager* saves) { _saves = saves; }
  void OnFrame() override;
  bool Shown() const { return _shown; }

 private:
  void Show();

  const Tavrin::Services::Saves::PrefsSaveManager* _saves = nullptr;
  bool _shown = false;
};

}  // namespace app
