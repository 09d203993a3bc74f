#pragma once
// A single-line text input. A tap focuses it; while focused, typed text is appended,
// Backspace removes the last character and Return submits (onSubmit gets the text and the
// field loses focus). SetTextWithoutNotify changes the text silently.

#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"

namespace engine {

class TextLabel;
class Input;

class InputField : public Selectable, public IPointerClickHandler {
 public:
  ConfigurableEvent<const std::string&> onValueChanged;
  ConfigurableEvent<const std::string&> onSubmit;

  const std::string& Text() const { return _text; }
  void SetText(const std::string& t) { Set(t, true); }
  void SetTextWithoutNotify(const std::string& t) { Set(t, false); }
  std::int32_t CharacterLimit() const { return _characterLimit; }
  void SetCharacterLimit(std::int32_t n) { _characterLimit = n < 0 ? 0 : n; }
  void SetTextComponent(TextLabel* t) {
    _textComponent = t;
    UpdateLabel();
  }
  void SetPlaceholder(Graphic* g) {
    _placeholder = g;
    UpdateLabel();
  }

  bool IsFocused() const;
  void ActivateInputField();
  void DeactivateInputField();
  // Raises onSubmit with the current text and drops the focus.
  void Submit();

  void OnPointerClick(const PointerEventData&) override { ActivateInputField(); }
  // One frame of typing while focused (the user-interface system calls it).
  void ProcessInput(const Input& input);

  static void Describe(TypeBuilder<InputField>& t) {
    t.Base<Selectable>()
        .Field("text", &InputField::_text)
        .Field("characterLimit", &InputField::_characterLimit)
        .Field("textComponent", &InputField::_textComponent)
        .Field("placeholder", &InputField::_placeholder)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onSubmit", &InputField::onSubmit);
  }

 protected:
  void OnCreate() override { UpdateLabel(); }
  void OnDisable() override { DeactivateInputField(); }

 private:
  void Set(std::string t, bool notify);
  void UpdateLabel();
  std::string _text;
  std::int32_t _characterLimit = 0;  // 0: no limit
  Handle<TextLabel> _textComponent;
  Handle<Graphic> _placeholder;
};

}  // namespace engine
