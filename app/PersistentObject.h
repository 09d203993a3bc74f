#pragma once
// Keeps its object alive when the scene it came from is unloaded.

#include "engine/core/Component.h"

namespace Tavrin::Utility {

class PersistentObject : public engine::Component {
 protected:
  void OnCreate() override;
};

}  // namespace Tavrin::Utility
