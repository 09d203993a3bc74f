/*
 * Flips the enabled state of the assigned canvas at each click of its object's button. Only the
 * canvas is switched, and with no canvas a click does nothing.
 */
#include "game/inventory/ShowInventoryButton.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

void ShowInventoryButton::OnCreate() {
  _button = GetComponent<engine::Button>();
  if (engine::Button* b = _button.Get())
    b->onClick.AddListener(this, &ShowInventoryButton::ToggleShopVisuals);
  else
    engine::Log::Error("inventory toggle '{}' has no button on its object", gameObject().Name());
}

void ShowInventoryButton::ToggleShopVisuals() {
  if (engine::Canvas* canvas = _inventorySpace.Get()) canvas->SetEnabled(!canvas->Enabled());
}
