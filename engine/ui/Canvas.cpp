/*
 * Fits canvas units to the screen and decides whether a canvas shows, which also depends on the
 * canvases above it.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

glm::vec2 UiScreenSize(const World& world) {
  if (auto* ui = world.GetSystem<UiSystem>()) return ui->ScreenSize();
  return {540, 960};
}

float Canvas::ScaleFactor() const {
  const glm::vec2 screen = UiScreenSize(world());
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // The smaller ratio makes the whole reference area fit: a 1080 x 960 screen against 540 x 960
  // gives min(2, 1) = 1.
  return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
}

glm::vec2 Canvas::UnitSize() const { return UiScreenSize(world()) / ScaleFactor(); }

bool Canvas::IsShown() const {
  if (!IsActiveAndEnabled()) return false;
  for (const Transform* t = transform().Parent(); t; t = t->Parent())
    for (Canvas* c : t->gameObject().GetComponents<Canvas>())
      if (!c->Enabled()) return false;
  return true;
}

}  // namespace engine
