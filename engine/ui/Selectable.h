#pragma once
// Interactive widgets: button, toggle (with groups) and slider. Each works with no window:
// code can call Click(), SetIsOn() or SetValue() directly, and pointer events fed into the
// world's input reach them through the user-interface system.

#include <string>

#include "engine/core/Object.h"
#include "engine/ui/ConfigurableEvent.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class RectTransform;

class Selectable : public Component {
 public:
  bool Interactable() const { return _interactable; }
  void SetInteractable(bool v) { _interactable = v; }
  // Live and interactable: presses do something.
  bool IsInteractable() const { return _interactable && IsActiveAndEnabled(); }
  Graphic* TargetGraphic() const { return _targetGraphic.Get(); }
  void SetTargetGraphic(Graphic* g) { _targetGraphic = g; }

  static void Describe(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::_interactable).Field("targetGraphic", &Selectable::_targetGraphic);
  }

 protected:
  bool _interactable = true;
  Handle<Graphic> _targetGraphic;
};

class Button : public Selectable, public IPointerClickHandler, public IPointerDownHandler, public IPointerUpHandler {
 public:
  ConfigurableEvent<> onClick;

  // What a tap does: raises onClick when the button is live and interactable.
  void Click();
  void OnPointerClick(const PointerEventData&) override { Click(); }
  // Darkens its graphic (the target graphic, else the one on its object) while pressed.
  void OnPointerDown(const PointerEventData&) override { Tint(IsInteractable() ? kPressedTint : glm::vec4(1)); }
  void OnPointerUp(const PointerEventData&) override { Tint(glm::vec4(1)); }
  static constexpr glm::vec4 kPressedTint{0.78f, 0.78f, 0.78f, 1};

  static void Describe(TypeBuilder<Button>& t) { t.Base<Selectable>().Field("onClick", &Button::onClick); }

 protected:
  void OnDisable() override { Tint(glm::vec4(1)); }

 private:
  void Tint(const glm::vec4& t);
};

class Toggle;

// Keeps at most one of its toggles on (exactly one unless switching off is allowed).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  std::vector<Toggle*> Toggles() const;
  static void Describe(TypeBuilder<ToggleGroup>& t) { t.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  void NotifyOn(Toggle* t, bool notify);
  std::vector<Handle<Toggle>> _toggles;
};

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  ConfigurableEvent<bool> onValueChanged;

  bool IsOn() const { return _isOn; }
  // Changes the value and raises onValueChanged (only when it changes).
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* Group() const { return _group.Get(); }
  void SetGroup(ToggleGroup* g);
  // The check mark, shown while on.
  void SetGraphic(Graphic* g) {
    _graphic = g;
    UpdateGraphic();
  }

  // A tap flips the value; in a group that forbids switching off, an on toggle stays on.
  void Click();
  void OnPointerClick(const PointerEventData&) override { Click(); }

  static void Describe(TypeBuilder<Toggle>& t) {
    t.Base<Selectable>()
        .Field("isOn", &Toggle::_isOn)
        .Field("group", &Toggle::_group)
        .Field("graphic", &Toggle::_graphic)
        .Field("onValueChanged", &Toggle::onValueChanged);
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void UpdateGraphic();
  bool _isOn = false;
  Handle<ToggleGroup> _group;
  Handle<Graphic> _graphic;
};

class Slider : public Selectable, public IPointerDownHandler, public IDragHandler {
 public:
  ConfigurableEvent<float> onValueChanged;

  float Value() const { return _value; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float MinValue() const { return _minValue; }
  float MaxValue() const { return _maxValue; }
  void SetRange(float min, float max);
  bool WholeNumbers() const { return _wholeNumbers; }
  void SetWholeNumbers(bool w) {
    _wholeNumbers = w;
    Set(_value, false);
  }
  float NormalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(_minValue + (_maxValue - _minValue) * n); }
  // The fill: its right anchor follows the value.
  void SetFillRect(RectTransform* r) {
    _fillRect = r;
    UpdateVisuals();
  }

  void OnPointerDown(const PointerEventData& e) override { SetFromPointer(e.position); }
  void OnDrag(const PointerEventData& e) override { SetFromPointer(e.position); }

  static void Describe(TypeBuilder<Slider>& t) {
    t.Base<Selectable>()
        .Field("minValue", &Slider::_minValue)
        .Field("maxValue", &Slider::_maxValue)
        .Field("wholeNumbers", &Slider::_wholeNumbers)
        .Field("value", &Slider::_value)
        .Field("fillRect", &Slider::_fillRect)
        .Field("onValueChanged", &Slider::onValueChanged);
  }

 protected:
  void OnCreate() override { Set(_value, false); }

 private:
  void Set(float v, bool notify);
  void SetFromPointer(glm::vec2 screenPoint);
  void UpdateVisuals();
  float _minValue = 0, _maxValue = 1, _value = 0;
  bool _wholeNumbers = false;
  Handle<RectTransform> _fillRect;
};

}  // namespace engine
