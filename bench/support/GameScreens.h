#pragma once
// Playing the shipped game scene's screens as a person does, for the scenario benchmarks: a
// press at a point of the screen, and a press on the way on of whichever screen is open.

#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "framework/ui/CanvasScreen.h"

namespace bench {

// A press on the screen, as the window reports it (pixels from the top left).
inline void Tap(engine::World& world, glm::vec2 yUp) {
  const glm::vec2 at{yUp.x, world.GetSystem<engine::UiSystem>()->ScreenSize().y - yUp.y};
  world.input().PointerDown(at);
  world.input().PointerUp(at);
}

inline engine::GameObject* Descendant(engine::GameObject& root, const std::string& name) {
  if (root.Name() == name) return &root;
  for (engine::Transform* child : root.transform().Children())
    if (engine::GameObject* g = Descendant(child->gameObject(), name)) return g;
  return nullptr;
}

// Presses the way on of whichever screen is open, the top-most first.
inline bool PressShownButton(engine::World& world) {
  static const std::pair<const char*, const char*> kWayOn[] = {{"Consent screen", "Agree button"},
                                                               {"Win screen", "Next button"},
                                                               {"Lost screen", "Restart button"},
                                                               {"Inventory screen", "Play button"}};
  for (const auto& [screenName, buttonName] : kWayOn) {
    engine::GameObject* screen = world.Find(screenName);
    auto* canvas = screen ? screen->GetComponent<Tavrin::UI::CanvasScreen>() : nullptr;
    if (!canvas || !canvas->IsOpened()) continue;
    engine::GameObject* button = Descendant(*screen, buttonName);
    if (auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr) {
      Tap(world, rect->ScreenRect().Center());
      return true;
    }
  }
  return false;
}

}  // namespace bench
