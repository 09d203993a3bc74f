/*
 * Keeps a page's items in the order they were added and tells whether there is room for another.
 * The page shares ownership of its items.
 */
#pragma once
// One page of the inventory's paged scroll view: holds up to its capacity of items.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"
#include "game/inventory/IInventoryItem.h"

class InventoryPage : public engine::Component {
 public:
  std::int32_t Capasity() const { return _capasity; }
  // The page's world position.
  glm::vec3 Pos() const;
  // With a capacity of 9, sizes 0 to 8 have room. The signed cast makes a zero or negative
  // capacity mean no room.
  bool CanAddItem() const { return static_cast<std::int32_t>(_shopItems.size()) < _capasity; }
  // Does not check the capacity itself; callers ask CanAddItem first.
  void AddItem(std::shared_ptr<IInventoryItem> item) { _shopItems.push_back(std::move(item)); }
  const std::vector<std::shared_ptr<IInventoryItem>>& Items() const { return _shopItems; }

  static void Describe(engine::TypeBuilder<InventoryPage>& t) { t.Field("_capasity", &InventoryPage::_capasity); }

 protected:
  void OnCreate() override { _rectTransform = GetComponent<engine::RectTransform>(); }

 private:
  std::int32_t _capasity = 9;
  std::vector<std::shared_ptr<IInventoryItem>> _shopItems;
  engine::Handle<engine::RectTransform> _rectTransform;
};
