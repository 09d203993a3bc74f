/*
 * Turns language numbers into names and back through one table indexed by the number. The two
 * directions differ at the edges: a number outside the table is printed as digits, and the name
 * Unknown is not accepted as a language.
 */
#include "framework/localization/LanguageId.h"

#include <array>

namespace Tavrin::Services::Localization {

namespace {
// The order must follow the enumeration: English is entry 10 and Unknown entry 42. One name too
// few would still compile and leave a null pointer at the end.
constexpr std::array<const char*, 43> kNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown"};
}

std::string LanguageName(LanguageId language) {
  const auto i = static_cast<std::int32_t>(language);
  if (i < 0 || i >= static_cast<std::int32_t>(kNames.size())) return std::to_string(i);
  return kNames[static_cast<std::size_t>(i)];
}

std::optional<LanguageId> LanguageFromName(std::string_view name) {
  // Stops before Unknown. The match is exact, so "english" finds nothing.
  for (std::int32_t i = 0; i <= static_cast<std::int32_t>(LanguageId::ChineseTraditional); ++i)
    if (name == kNames[static_cast<std::size_t>(i)]) return static_cast<LanguageId>(i);
  return std::nullopt;
}

}  // namespace Tavrin::Services::Localization
