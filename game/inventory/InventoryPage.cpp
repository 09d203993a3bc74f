/*
 * Reads the position from the RectTransform, or from the component's own transform without one.
 */
#include "game/inventory/InventoryPage.h"

#include "engine/core/Transform.h"

glm::vec3 InventoryPage::Pos() const {
  const engine::RectTransform* rect = _rectTransform.Get();
  return rect ? rect->transform().Position() : transform().Position();
}
