#pragma once
// The localisation service: texts by key in the current language.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Value.h"
#include "framework/localization/LanguageId.h"

namespace Tavrin::Services::Localization {

// Arguments for the {0}, {1}, ... placeholders of a text.
using FormatArgs = std::vector<engine::Value>;

class ILocalizationManager {
 public:
  virtual ~ILocalizationManager() = default;
  virtual engine::Event<>& LanguageChanged() = 0;
  virtual std::string Get(const std::string& key) const = 0;
  // Whether the table has a row for `key`.
  virtual bool HasKey(const std::string& key) const = 0;
  // A null formatArgs gives the text unformatted; bad placeholders throw std::invalid_argument.
  virtual std::string Get(const std::string& key, const FormatArgs* formatArgs) const = 0;
  virtual void SetLanguage(LanguageId language) = 0;
};

}  // namespace Tavrin::Services::Localization
