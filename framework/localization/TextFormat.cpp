/*
 * Expands a format string in one left-to-right pass, copying plain characters and replacing each
 * placeholder with its argument's text, padded to the asked width. Argument text is appended
 * without being scanned again, so braces inside an argument stay as they are. Any error throws,
 * and the partly built output is dropped.
 */
#include "framework/localization/TextFormat.h"

#include <fmt/format.h>

#include <cctype>
#include <stdexcept>

namespace Tavrin::Services::Localization {

std::string TextOf(const engine::Value& v) {
  if (v.IsNull()) return {};
  if (v.IsBool()) return v.AsBool() ? "True" : "False";
  if (v.IsInt()) return std::to_string(v.AsInt());
  if (v.IsDouble()) {
    std::string s = fmt::format("{}", v.AsNumber());
    // Gives exponents a capital letter: 1e20 comes from fmt as "1e+20" and leaves as "1E+20".
    for (auto& c : s)
      if (c == 'e') c = 'E';
    return s;
  }
  if (v.IsString()) return v.AsString();
  throw std::invalid_argument(std::string("cannot format ") + v.KindName() + " as text");
}

std::string FormatText(std::string_view f, const FormatArgs& args) {
  auto bad = [&](const char* why) -> std::invalid_argument {
    return std::invalid_argument(std::string("Input string was not in a correct format: ") + why + " in \"" + std::string(f) +
                                 "\"");
  };
  std::string out;
  out.reserve(f.size());
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '}') {
      if (i + 1 < f.size() && f[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      throw bad("a lone '}'");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    // Doubled braces are taken before placeholders, so "{{0}}" yields the text "{0}" and uses no
    // argument.
    if (i + 1 < f.size() && f[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    auto skipSpaces = [&] {
      while (i < f.size() && f[i] == ' ') ++i;
    };
    // Spaces are skipped only after the index, so "{0 , -5 }" is accepted and "{ 0}" is not. The
    // unsigned char cast matters because isdigit is undefined for negative char values.
    if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) throw bad("a placeholder without an index");
    std::size_t index = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
      index = index * 10 + static_cast<std::size_t>(f[i++] - '0');
      // Checked after every digit, so a long run of digits throws well before index could
      // overflow.
      if (index > 1000000) throw bad("an index too large");
    }
    skipSpaces();
    long width = 0;
    bool left = false;
    if (i < f.size() && f[i] == ',') {
      ++i;
      skipSpaces();
      if (i < f.size() && f[i] == '-') {
        left = true;
        ++i;
      }
      if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) throw bad("an alignment without digits");
      while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
        width = width * 10 + (f[i++] - '0');
        if (width > 100000) throw bad("an alignment too large");
      }
      skipSpaces();
    }
    // Tested ahead of the closing brace so that "{0:N2}" gets its own message, not the one for an
    // unclosed placeholder.
    if (i < f.size() && f[i] == ':') throw bad("a format specifier (not supported)");
    if (i >= f.size() || f[i] != '}') throw bad("an unclosed placeholder");
    ++i;
    if (index >= args.size())
      throw std::invalid_argument(
          "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    const std::string text = TextOf(args[index]);
    // The width is a minimum and text is never cut: "ab" in "{0,5}" gets three spaces before it,
    // in "{0,-5}" three after.
    const std::size_t pad = static_cast<std::size_t>(width) > text.size() ? static_cast<std::size_t>(width) - text.size() : 0;
    if (!left) out.append(pad, ' ');
    out += text;
    if (left) out.append(pad, ' ');
  }
  return out;
}

}  // namespace Tavrin::Services::Localization
