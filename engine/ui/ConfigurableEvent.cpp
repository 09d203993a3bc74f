#include "engine/ui/ConfigurableEvent.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/MethodTable.h"

namespace engine {

void detail::RunConfiguredCalls(const std::vector<ConfiguredCall>& calls) {
  for (const ConfiguredCall& c : calls) {
    Component* target = c.target.Get();
    if (!target) {
      // An empty slot in data is harmless; a destroyed target is a wiring mistake worth seeing.
      if (c.target.Raw()) Log::Warning("listener '{}' skipped: its target was destroyed", c.method);
      continue;
    }
    if (!MethodTable::Instance().Invoke(*target, c.method))
      Log::Error("listener '{}' on '{}': the component has no such method", c.method, target->gameObject().Name());
  }
}

}  // namespace engine
