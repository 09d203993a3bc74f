/*
 * Turns saved values into JSON text and back. Reading runs the text through Parse, then checks the
 * JSON type before converting, and reports a mismatch through WrongType. Text that is empty,
 * malformed, too deep or of the wrong type yields the type's default rather than an exception, so
 * callers cannot tell these cases from a saved default.
 */
#include "framework/saves/SaveJson.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"

namespace Tavrin::Services::Saves {

namespace {

using nlohmann::json;

// Saved values are plain numbers, flags and texts; anything nested deeper is not ours, and
// writing it back into a warning would recurse once per level.
constexpr int kMaxSavedDepth = 64;

// Thrown by the parser callback to abandon the parse at once; Parse catches it, so it never
// reaches a caller.
struct TooDeep {};

// The parsed document, or null when the text is empty (a missing key) or not JSON.
bool Parse(std::string_view key, std::string_view text, json& out) {
  if (text.empty()) return false;
  try {
    // The final false turns off parse exceptions, so a syntax error comes back as a discarded
    // value, tested below.
    out = json::parse(
        text.begin(), text.end(),
        [](int depth, json::parse_event_t, json&) {
          // Depth counts the enclosing arrays and objects: a plain 12 is at 0, the 1 in [[1]] at
          // 2.
          if (depth >= kMaxSavedDepth) throw TooDeep{};
          return true;
        },
        false);
  } catch (const TooDeep&) {
    engine::Log::Warning("saved value of '{}' is nested deeper than {} levels (expected a plain value); reading the default",
                         std::string(key), kMaxSavedDepth);
    return false;
  }
  if (out.is_discarded()) {
    engine::Log::Warning("saved value of '{}' is not valid JSON; reading the default", std::string(key));
    return false;
  }
  return true;
}

// Called only after Parse has succeeded, so the depth limit already bounds the recursion in
// dump().
void WrongType(std::string_view key, const json& j, const char* expected) {
  // Only a head of it: a saved value may be megabytes long.
  engine::Log::Warning("saved value of '{}' is {}, not {}; reading the default", std::string(key), engine::QuoteHead(j.dump()),
                       expected);
}

template <class I>
I ReadInteger(std::string_view key, std::string_view text, const char* expected) {
  json j;
  if (!Parse(key, text, j)) return 0;
  // true, 12.7 and out-of-range numbers would convert silently: refuse them.
  if (j.is_number_integer()) {
    // The parser holds non-negative integers as unsigned and negative ones as signed. Each is
    // compared in its own type: 18446744073709551615 fetched as int64_t would become -1 and pass
    // the range check.
    if (j.is_number_unsigned()) {
      const auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return static_cast<I>(u);
    } else {
      const auto v = j.get<std::int64_t>();
      if (v >= std::numeric_limits<I>::min() && v <= std::numeric_limits<I>::max()) return static_cast<I>(v);
    }
  }
  // For int32_t, 3000000000 ends up here, as do integers too large for 64 bits, which the parser
  // holds as floating point.
  WrongType(key, j, expected);
  return 0;
}

template <class F>
F ReadFloat(std::string_view key, std::string_view text) {
  json j;
  if (!Parse(key, text, j)) return 0;
  // Whole numbers count too: a saved 12 reads as 12.0.
  if (j.is_number()) return j.get<F>();
  WrongType(key, j, "a number");
  return 0;
}

}  // namespace

std::string SaveJson<bool>::Write(const bool& v) { return json(v).dump(); }
bool SaveJson<bool>::Read(std::string_view key, std::string_view text) {
  json j;
  if (!Parse(key, text, j)) return false;
  // Numbers are not converted: a saved 1 warns and reads as false.
  if (j.is_boolean()) return j.get<bool>();
  WrongType(key, j, "a boolean");
  return false;
}

std::string SaveJson<std::int32_t>::Write(const std::int32_t& v) { return json(v).dump(); }
std::int32_t SaveJson<std::int32_t>::Read(std::string_view key, std::string_view text) {
  return ReadInteger<std::int32_t>(key, text, "a 32-bit integer");
}

std::string SaveJson<std::int64_t>::Write(const std::int64_t& v) { return json(v).dump(); }
std::int64_t SaveJson<std::int64_t>::Read(std::string_view key, std::string_view text) {
  return ReadInteger<std::int64_t>(key, text, "a 64-bit integer");
}

// NaN and infinity have no JSON form and are dumped as null, which Read turns into 0 with a
// warning.
std::string SaveJson<double>::Write(const double& v) { return json(v).dump(); }
double SaveJson<double>::Read(std::string_view key, std::string_view text) { return ReadFloat<double>(key, text); }

// The value is widened to double for writing, so 0.1f becomes 0.10000000149011612 and narrows back
// to the same float.
std::string SaveJson<float>::Write(const float& v) { return json(v).dump(); }
float SaveJson<float>::Read(std::string_view key, std::string_view text) { return ReadFloat<float>(key, text); }

// dump() throws on text that is not valid UTF-8, so SetAsync then fails before anything reaches
// the store.
std::string SaveJson<std::string>::Write(const std::string& v) { return json(v).dump(); }
std::string SaveJson<std::string>::Read(std::string_view key, std::string_view text) {
  json j;
  if (!Parse(key, text, j)) return {};
  if (j.is_string()) return j.get<std::string>();
  // A stored null reads as empty without a warning.
  if (!j.is_null()) WrongType(key, j, "a string");
  return {};
}

}  // namespace Tavrin::Services::Saves
