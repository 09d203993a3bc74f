#pragma once
// A value quoted in a message: its head only, with control characters and bytes beyond ASCII
// written as \xNN, and its length when it was cut. A 20 MB saved value or a megabyte of a type
// name costs a message no more than a short one does.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline std::string QuoteHead(std::string_view value, std::size_t head = 48) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "'";
  const std::size_t shown = value.size() > head ? head : value.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x20 || c >= 0x7f || c == '\'' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += shown < value.size() ? "...' (" + std::to_string(value.size()) + " bytes)" : "'";
  return out;
}

}  // namespace engine
