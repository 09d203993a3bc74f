#pragma once
// JSON text of saved values, kept out of the headers so callers do not pull in the parser.
// Write gives the serializer's default form ("12", "true"); Read gives the type's default
// for a missing key (empty text) and, with a warning, for text that is not JSON of the type.

#include <cstdint>
#include <string>
#include <string_view>

namespace Tavrin::Services::Saves {

template <class T>
struct SaveJson;  // only the types below are saved

#define SWAYSHOT_SAVE_JSON(T)                                   \
  template <>                                                   \
  struct SaveJson<T> {                                          \
    static std::string Write(const T& value);                   \
    static T Read(std::string_view key, std::string_view text); \
  };
SWAYSHOT_SAVE_JSON(bool)
SWAYSHOT_SAVE_JSON(std::int32_t)
SWAYSHOT_SAVE_JSON(std::int64_t)
SWAYSHOT_SAVE_JSON(double)
SWAYSHOT_SAVE_JSON(float)
SWAYSHOT_SAVE_JSON(std::string)
#undef SWAYSHOT_SAVE_JSON

}  // namespace Tavrin::Services::Saves
