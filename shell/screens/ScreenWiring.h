#pragma once
// Small helpers the screens share: injecting the bus, and wiring a configured button to a
// method, with a clear error for a button the layout must have but lacks.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/di/SignalBus.h"
#include "engine/ui/Selectable.h"

namespace TavrinDemo::BasicScreens {

enum class ButtonNeed { Required, Optional };

// Adds `method` as click listener of `button`; a missing required button is a scene error.
template <class C, class M>
void AddClick(const engine::Handle<engine::Button>& button, C* screen, M method, const char* field,
              ButtonNeed need = ButtonNeed::Required) {
  if (engine::Button* b = button.Get()) {
    b->onClick.AddListener(screen, method);
    return;
  }
  if (need == ButtonNeed::Required) engine::Log::Error("screen '{}' has no {} set", screen->gameObject().Name(), field);
}

template <class C, class M>
void RemoveClick(const engine::Handle<engine::Button>& button, C* screen, M method) {
  if (engine::Button* b = button.Get()) b->onClick.RemoveListener(screen, method);
}

inline engine::di::SignalBus* ResolveBus(engine::di::Container& container) { return &container.Resolve<engine::di::SignalBus>(); }

}  // namespace TavrinDemo::BasicScreens
