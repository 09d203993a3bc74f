#pragma once
// Puts a localised text into the text label on its object and refreshes it when the
// language changes (while enabled).

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/di/Container.h"
#include "framework/localization/ILocalizationManager.h"

namespace engine {
class TextLabel;
}

namespace Tavrin::Services::Localization {

class Localizable : public engine::Component, public engine::di::Injectable {
 public:
  std::string key;

  void Inject(engine::di::Container& container) override;

  void UpdateText();
  void UpdateKey(std::string newKey);
  // Shown instead when the table has no row for the key (a gun added without one); empty
  // shows what the table says of a missing key.
  void SetFallback(std::string text) { _fallback = std::move(text); }
  // Arguments for the text's {0}, {1}, ...; none (nullopt) shows the text unformatted.
  void UpdateParams(std::optional<FormatArgs> parameters);

  static void Describe(engine::TypeBuilder<Localizable>& t) { t.Field("key", &Localizable::key); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  ILocalizationManager* _localization = nullptr;
  engine::Handle<engine::TextLabel> _text;
  std::optional<FormatArgs> _parameters;
  bool _warned = false;
  std::string _fallback;
};

}  // namespace Tavrin::Services::Localization
