#pragma once
// Asset text <-> engine::Value. Keeps the file's key order; duplicate keys are errors.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Value.h"

namespace engine {

// Malformed text: the message names the line and column.
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused where text is read, so nothing that walks a tree
// (copying, comparing, writing) ever runs out of stack on a hostile file.
inline constexpr int kMaxJsonDepth = 512;

// Integers beyond 64 bits read as floating-point values, as every other number does.
Value ParseJson(std::string_view text);
namespace detail {
// The two readers behind ParseJson, apart for the differential fuzz target. The fast one
// either declines (false; `error` set only for a mistake it is sure of) or gives the tree the
// general one, over the JSON library's parser, gives; the general one throws JsonSyntaxError.
bool ReadJsonFast(std::string_view text, Value& out, std::string& error);
Value ReadJsonGeneral(std::string_view text);
}  // namespace detail

// Two-space indented text; floats that are exact single-precision values are written in
// their shortest single-precision form (0.1, not 0.10000000149011612).
std::string ToJson(const Value& value);

// Why `file` is not a regular file one can read ("a FIFO, not a regular file", "a symbolic
// link that loops", "file not found"), or empty when it is one.
std::string NotARegularFile(const std::filesystem::path& file);

// Throws std::runtime_error when the file cannot be read, JsonSyntaxError when it is malformed.
Value ReadJsonFile(const std::filesystem::path& file);
// Writes through a temporary file and a rename, so a failed write leaves the old file whole.
void WriteJsonFile(const std::filesystem::path& file, const Value& value);

}  // namespace engine
