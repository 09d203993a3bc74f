#pragma once
// One gun of the inventory on its page: picture, name and price, greyed while the score is
// below the price, a border while selected, and for a tap on a locked gun a popup that tells
// the score needed ("Required Score: {0}") and goes away by itself.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Tween.h"
#include "game/inventory/IEquipable.h"
#include "game/inventory/ISelectable.h"

class Score;

class InventoryItemCell : public engine::Component, public ISelectable {
 public:
  static constexpr const char* kRequiredScore = "Required Score: {0}";
  // The localisation key of a gun's shown name: "Assault rifle" -> "gun_assault_rifle".
  static std::string NameKey(const std::string& gunName);

  // Raised when the user taps the cell: (this cell, its gun).
  engine::Event<ISelectable&, IEquipable&> Selected;

  IEquipable* Equipable() const { return _equipable.get(); }
  const std::shared_ptr<IEquipable>& EquipableShared() const { return _equipable; }

  // Shows the gun and measures it against the score, now and at every change of the score.
  void Init(std::shared_ptr<IEquipable> equipable, Score& currency);
  void TryUnlockItem(Score& currency);
  void UpdateVisuals();

  void ShowSelection() override;
  void HideSelection() override;
  void OnSelection() override;
  // Plays the required-score popup once (ignored while one runs); the routine ends when the
  // popup has closed.
  engine::RoutineHandle PopupAnimation();

  bool IsSelectionShown() const { return _isActive; }
  bool PopupRunning() const { return _tween != nullptr; }
  engine::RectTransform* InfoPopup() const { return _infoPopup.Get(); }

  static void Describe(engine::TypeBuilder<InventoryItemCell>& t) {
    t.Field("_infoPopup", &InventoryItemCell::_infoPopup)
        .Field("_infoPopupText", &InventoryItemCell::_infoPopupText)
        .Field("_frameImage", &InventoryItemCell::_frameImage)
        .Field("_itemImage", &InventoryItemCell::_itemImage)
        .Field("_itemName", &InventoryItemCell::_itemName)
        .Field("_selectedBorder", &InventoryItemCell::_selectedBorder)
        .Field("_priceText", &InventoryItemCell::_priceText);
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Routine Popup();
  void PlacePopup(engine::RectTransform& popup);
  void ShowCount(const engine::Handle<engine::TextLabel>& label, const char* fallback, std::int32_t value);

  engine::Handle<engine::RectTransform> _infoPopup;
  engine::Handle<engine::TextLabel> _infoPopupText;
  engine::Handle<engine::Image> _frameImage;
  engine::Handle<engine::Image> _itemImage;
  engine::Handle<engine::TextLabel> _itemName;
  engine::Handle<engine::Image> _selectedBorder;
  // The price; optional. A Localizable on it gives the text, with the price as {0}.
  engine::Handle<engine::TextLabel> _priceText;

  std::shared_ptr<IEquipable> _equipable;
  bool _isActive = false;
  engine::Handle<engine::Button> _button;
  engine::Handle<Score> _score;
  engine::TweenHandle _tween;
  glm::vec4 _textColor{1, 1, 1, 1};
};
