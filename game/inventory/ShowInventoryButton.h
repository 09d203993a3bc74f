#pragma once
// A button that hides and shows the inventory's canvas (to look at the level behind it).

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

class ShowInventoryButton : public engine::Component {
 public:
  void ToggleShopVisuals();

  static void Describe(engine::TypeBuilder<ShowInventoryButton>& t) {
    t.Field("_inventorySpace", &ShowInventoryButton::_inventorySpace);
  }

 protected:
  void OnCreate() override;

 private:
  engine::Handle<engine::Canvas> _inventorySpace;
  engine::Handle<engine::Button> _button;
};
