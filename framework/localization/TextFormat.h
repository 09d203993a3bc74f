#pragma once
// Composite formatting: "{0}" placeholders replaced by the arguments' text forms.

#include <string>
#include <string_view>

#include "framework/localization/ILocalizationManager.h"

namespace Tavrin::Services::Localization {

// Placeholders are {index} or {index,alignment}; "{{" and "}}" stand for braces. An index
// past the arguments, an unclosed brace or a format specifier ("{0:N2}", not supported)
// throws std::invalid_argument.
std::string FormatText(std::string_view format, const FormatArgs& args);
// The text form of one argument: null is empty, booleans are True and False.
std::string TextOf(const engine::Value& v);

}  // namespace Tavrin::Services::Localization
