// Fuzzes the asset JSON reader differentially: the fast reader either declines the text or
// gives exactly the tree the general reader (over the JSON library's parser) gives; when it
// refuses the text outright (too deep, a duplicate key) the general reader refuses it too.
// Reading never fails any other way than with a syntax error.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/assets/JsonFormat.h"

using engine::JsonSyntaxError;
using engine::Value;

namespace {

void Check(bool ok, const char* what, std::string_view text) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\ninput: %.*s\n", what, static_cast<int>(std::min<std::size_t>(text.size(), 400)),
                 text.data());
    std::abort();
  }
}

// Equal kinds and values; numbers bit for bit, so 0 and -0, or 1 and 1.0, differ.
bool Same(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsBool() || b.IsBool()) return a.IsBool() && b.IsBool() && a.AsBool() == b.AsBool();
  if (a.IsInt() || b.IsInt()) return a.IsInt() && b.IsInt() && a.AsInt() == b.AsInt();
  if (a.IsDouble() || b.IsDouble()) {
    if (!a.IsDouble() || !b.IsDouble()) return false;
    const double x = a.AsNumber(), y = b.AsNumber();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  if (a.IsString() || b.IsString()) return a.IsString() && b.IsString() && a.AsString() == b.AsString();
  if (a.IsArray() || b.IsArray()) {
    if (!a.IsArray() || !b.IsArray() || a.AsArray().size() != b.AsArray().size()) return false;
    for (std::size_t i = 0; i < a.AsArray().size(); ++i)
      if (!Same(a.AsArray()[i], b.AsArray()[i])) return false;
    return true;
  }
  if (!a.IsMap() || !b.IsMap() || a.AsMap().size() != b.AsMap().size()) return false;
  for (std::size_t i = 0; i < a.AsMap().size(); ++i)
    if (a.AsMap()[i].first != b.AsMap()[i].first || !Same(a.AsMap()[i].second, b.AsMap()[i].second)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Value fast;
  std::string refusal;
  const bool fastRead = engine::detail::ReadJsonFast(text, fast, refusal);
  Check(!fastRead || refusal.empty(), "the fast reader both read the text and refused it", text);

  bool generalRead = false;
  Value general;
  try {
    general = engine::detail::ReadJsonGeneral(text);
    generalRead = true;
  } catch (const JsonSyntaxError&) {
  }

  if (fastRead) {
    Check(generalRead, "the fast reader read text the general reader refuses", text);
    Check(Same(fast, general), "the two readers give different trees", text);
  }
  if (!refusal.empty()) Check(!generalRead, "the fast reader refused text the general reader reads", text);

  // What the game calls agrees with the general reader on whether the text is JSON.
  bool parsed = false;
  try {
    const Value v = engine::ParseJson(text);
    parsed = true;
    if (generalRead) Check(Same(v, general), "ParseJson gives another tree than the general reader", text);
  } catch (const JsonSyntaxError&) {
  }
  Check(parsed == generalRead, "ParseJson and the general reader disagree on whether the text is JSON", text);
  return 0;
}
