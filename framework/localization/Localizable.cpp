/*
 * Turns a key, with optional arguments or a fallback, into the text of a label. Enabling, a
 * language change, a new key and new parameters all lead to UpdateText, which rebuilds the string
 * from the stored fields. SetFallback only stores its text, which can show from the next update
 * on.
 */
#include "framework/localization/Localizable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace Tavrin::Services::Localization {

void Localizable::Inject(engine::di::Container& container) { _localization = &container.Resolve<ILocalizationManager>(); }

void Localizable::OnCreate() {
  // The text label is required: add one when the object has none.
  if (!GetComponent<engine::TextLabel>()) gameObject().AddComponent<engine::TextLabel>();
}

void Localizable::OnEnable() {
  _text = GetComponent<engine::TextLabel>();
  UpdateText();
  // Needs Inject to have run before. Changes made while disabled are missed, so the text is
  // refreshed at each enabling.
  if (_localization) _localization->LanguageChanged().Subscribe(this, &Localizable::UpdateText);
}

void Localizable::OnDisable() {
  if (_localization) _localization->LanguageChanged().Unsubscribe(this, &Localizable::UpdateText);
}

void Localizable::UpdateText() {
  if (!_localization) {
    // Not injected (no localisation service in this world): leave the text as authored.
    if (!_warned) engine::Log::Error("Localizable on '{}' has no localization service", gameObject().Name());
    _warned = true;
    return;
  }
  // With the fallback "Gun 9" and no row for the key, the label reads "Gun 9" and the parameters
  // are not applied.
  std::string str = !_fallback.empty() && !_localization->HasKey(key)
                        ? _fallback
                        : _localization->Get(key, _parameters ? &*_parameters : nullptr);
  // UpdateKey or UpdateParams can come before the first OnEnable, when no label has been looked up
  // yet.
  if (!_text) _text = GetComponent<engine::TextLabel>();
  if (!_text) return;
  _text->SetText(std::move(str));
  if (auto* fitter = GetComponent<engine::ContentSizeFitter>()) fitter->Fit();
}

void Localizable::UpdateKey(std::string newKey) {
  key = std::move(newKey);
  UpdateText();
}

void Localizable::UpdateParams(std::optional<FormatArgs> parameters) {
  _parameters = std::move(parameters);
  UpdateText();
}

}  // namespace Tavrin::Services::Localization
