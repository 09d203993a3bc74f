#pragma once
// The texts of one language, by key index.

#include <cstdint>
#include <string>

#include "framework/localization/LanguageId.h"
#include "framework/localization/SerializableFields.h"

namespace Tavrin::Services::Localization {

class LangSet : public Utils::Collections::SerializableCollections::SerializableDictionary<std::int32_t, std::string> {
 public:
  LangSet() = default;
  explicit LangSet(LanguageId language) : Language(language) {}

  // Fails (std::invalid_argument) on a key index that is already present.
  void AddPair(std::int32_t keyIndex, std::string value) { Add(keyIndex, std::move(value)); }
  // The text, or the empty string when the index has none.
  const std::string& GetString(std::int32_t keyIndex) const;

  LanguageId Language = LanguageId::English;
};

}  // namespace Tavrin::Services::Localization

namespace engine {

template <>
struct FieldTraits<Tavrin::Services::Localization::LangSet> {
  using L = Tavrin::Services::Localization::LangSet;
  static Value Write(const L& set, FieldContext& c);
  static void Read(const Value& v, L& out, FieldContext& c);
  static void Copy(L& d, const L& s, const Remap&) { d = s; }
};

}  // namespace engine
