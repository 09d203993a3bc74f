/*
 * Holds the behaviour of buttons, toggles with their groups, and sliders. Toggles and sliders each
 * change through a Set that stores the value, updates the linked visuals and then raises the event
 * if asked and if the value changed. A toggle coming on makes its group switch the other members
 * off through the same Set.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Button::Tint(const glm::vec4& t) {
  Graphic* g = TargetGraphic();
  if (!g) g = GetComponent<Graphic>();
  if (g) g->SetTint(t);
}

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// --- Toggle groups ------------------------------------------------------------------------

std::vector<Toggle*> ToggleGroup::Toggles() const {
  std::vector<Toggle*> out;
  for (auto& h : _toggles)
    if (Toggle* t = h.Get()) out.push_back(t);
  return out;
}

void ToggleGroup::Register(Toggle* t) {
  for (auto& h : _toggles)
    if (h.Get() == t) return;
  _toggles.emplace_back(t);
}

// Also drops handles whose toggle no longer exists.
void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(_toggles, [t](const Handle<Toggle>& h) { return h.Get() == t || !h; });
}

// Set(false) skips the group call, so the switching-off does not spread further.
void ToggleGroup::NotifyOn(Toggle* on, bool notify) {
  for (Toggle* t : Toggles())
    if (t != on && t->IsOn()) t->Set(false, notify);
}

// --- Toggle -----------------------------------------------------------------------------

void Toggle::SetGroup(ToggleGroup* g) {
  if (ToggleGroup* old = _group.Get()) old->Unregister(this);
  _group = g;
  if (g) {
    g->Register(this);
    // Joining while on switches the other members off without events: the newcomer wins.
    if (_isOn) g->NotifyOn(this, false);
  }
}

void Toggle::OnCreate() {
  if (ToggleGroup* g = _group.Get()) g->Register(this);
  UpdateGraphic();
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = _group.Get()) g->Unregister(this);
}

void Toggle::Click() {
  if (!IsInteractable()) return;
  if (_isOn) {
    ToggleGroup* g = _group.Get();
    if (g && !g->allowSwitchOff) return;  // the group always keeps one on
    Set(false, true);
  } else {
    Set(true, true);
  }
}

void Toggle::Set(bool on, bool notify) {
  if (on == _isOn) return;
  _isOn = on;
  // Switch the others off first, so listeners of this toggle see the group settled.
  if (on)
    if (ToggleGroup* g = _group.Get()) g->NotifyOn(this, notify);
  UpdateGraphic();
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = _graphic.Get()) g->SetEnabled(_isOn);
}

// --- Slider -----------------------------------------------------------------------------

void Slider::SetRange(float min, float max) {
  _minValue = std::min(min, max);
  _maxValue = std::max(min, max);
  // Brings the value into the new range without an event: 8 becomes 5 when the range shrinks from
  // 0..10 to 0..5.
  Set(_value, false);
}

float Slider::NormalizedValue() const {
  if (_maxValue - _minValue <= 0) return 0;
  return (_value - _minValue) / (_maxValue - _minValue);
}

void Slider::Set(float v, bool notify) {
  // std::clamp would let NaN through, and a stored NaN would compare as changed on the next call.
  if (std::isnan(v)) return;
  v = std::clamp(v, _minValue, _maxValue);
  if (_wholeNumbers) v = std::round(v);
  const bool changed = v != _value;
  _value = v;
  // Runs even for an unchanged value, since SetRange may have moved its fraction of the range.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetFromPointer(glm::vec2 p) {
  if (!IsInteractable()) return;
  const RectTransform* r = GetComponent<RectTransform>();
  if (!r) return;
  const UiRect sr = r->ScreenRect();
  if (sr.size.x <= 0) return;
  SetNormalizedValue(std::clamp((p.x - sr.min.x) / sr.size.x, 0.0f, 1.0f));
}

void Slider::UpdateVisuals() {
  if (RectTransform* f = _fillRect.Get()) {
    f->anchorMin.x = 0;
    // The right anchor follows the value, so 0.25 fills the left quarter of the parent; the zero
    // size and position keep the edges on the anchors.
    f->anchorMax.x = NormalizedValue();
    f->sizeDelta.x = 0;
    f->anchoredPosition.x = 0;
  }
}

}  // namespace engine
