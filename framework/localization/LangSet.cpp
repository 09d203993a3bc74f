/*
 * Looks texts up by key index and converts a language's texts and number to and from stored field
 * values. The dictionary part goes through the shared field helpers, and Language is handled here
 * beside it.
 */
#include "framework/localization/LangSet.h"

namespace Tavrin::Services::Localization {

const std::string& LangSet::GetString(std::int32_t keyIndex) const {
  // Static, so the returned reference stays valid after the call.
  static const std::string empty;
  auto it = Live().find(keyIndex);
  return it == Live().end() ? empty : it->second;
}

}  // namespace Tavrin::Services::Localization

namespace engine {

namespace fields = Tavrin::Services::Localization::Utils::Collections::SerializableCollections::fields;

Value FieldTraits<Tavrin::Services::Localization::LangSet>::Write(const L& set, FieldContext& c) {
  Value::Map m;
  fields::WriteDictionary(set, m, c);
  m.emplace_back("Language", FieldTraits<Tavrin::Services::Localization::LanguageId>::Write(set.Language, c));
  return m;
}

void FieldTraits<Tavrin::Services::Localization::LangSet>::Read(const Value& v, L& out, FieldContext& c) {
  if (!v.IsMap()) ThrowExpected("an object of fields", v);
  // Cleared first, so that lists from an earlier read do not survive when their field is absent;
  // an absent Language keeps its old value.
  out.m_keys.reset();
  out.m_values.reset();
  for (auto& [name, fv] : v.AsMap()) {
    if (name == "Language") {
      fields::Read(fv, out.Language, c, "Language");
      const auto i = static_cast<std::int32_t>(out.Language);
      if (i < 0 || i > static_cast<std::int32_t>(Tavrin::Services::Localization::LanguageId::Unknown))
        throw FieldError("Language", "expected a language number from 0 to 42, got " + std::to_string(i));
    } else if (!fields::ReadDictionaryField(out, name, fv, c)) {
      fields::UnknownField(name, "LangSet", "m_keys, m_values, Language");
    }
  }
  // Has to follow the loop, as the fields can come in any order.
  out.OnAfterDeserialize();
}

}  // namespace engine
