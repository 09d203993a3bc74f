#pragma once
// Checks for command-line options that name a folder or a file. An empty value is refused
// rather than read as "the default" or "here", and an assets folder that is not there is
// named as such, not as the first file missing from it.

#include <filesystem>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

namespace app {

// `what`: "an assets folder", "a data folder", "the parameter file" ...
inline CLI::Validator NonEmptyPath(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) { return text.empty() ? "expected " + what + ", got an empty path" : std::string(); }, "PATH");
}

inline CLI::Validator ExistingFolder(const std::string& what) {
  return CLI::Validator(
      [what](std::string& text) {
        if (text.empty()) return "expected " + what + ", got an empty path";
        std::error_code ec;
        if (!std::filesystem::is_directory(text, ec)) return "expected " + what + ", there is no folder " + text;
        return std::string();
      },
      "FOLDER");
}

}  // namespace app
