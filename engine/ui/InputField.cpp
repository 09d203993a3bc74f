#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// Drops the last UTF-8 code point.
void PopCodePoint(std::string& s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}
std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

bool InputField::IsFocused() const {
  auto* ui = world().GetSystem<UiSystem>();
  return ui && ui->Focused() == this;
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  if (auto* ui = world().GetSystem<UiSystem>()) ui->SetFocused(this);
}

void InputField::DeactivateInputField() {
  auto* ui = world().GetSystem<UiSystem>();
  if (ui && ui->Focused() == this) ui->SetFocused(nullptr);
}

void InputField::Submit() {
  DeactivateInputField();
  const std::string text = _text;  // a listener may clear the field
  onSubmit.Invoke(text);
}

void InputField::ProcessInput(const Input& input) {
  // Within one frame the erase comes before the new text: the usual order of a correction.
  std::string t = _text;
  if (input.OwnKeyDown(Key::Backspace)) PopCodePoint(t);
  for (char c : input.TextTyped())
    if (static_cast<unsigned char>(c) >= 0x20) t.push_back(c);
  if (t != _text) Set(t, true);
  if (input.OwnKeyDown(Key::Return)) Submit();
}

void InputField::Set(std::string t, bool notify) {
  // Single line: line breaks become nothing; the limit counts characters, not bytes.
  std::erase(t, '\n');
  std::erase(t, '\r');
  if (_characterLimit > 0)
    while (CodePoints(t) > static_cast<std::size_t>(_characterLimit)) PopCodePoint(t);
  if (t == _text) return;
  _text = std::move(t);
  UpdateLabel();
  if (notify) onValueChanged.Invoke(_text);
}

void InputField::UpdateLabel() {
  if (TextLabel* l = _textComponent.Get()) l->SetText(_text);
  if (Graphic* p = _placeholder.Get()) p->SetEnabled(_text.empty());
}

}  // namespace engine
