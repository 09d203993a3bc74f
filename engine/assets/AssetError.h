#pragma once
// Problems found in asset files: the file (relative to the assets root), the JSON path in it
// and what was expected. One error can carry every problem found in one load.

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct AssetProblem {
  std::string file;  // relative to the assets root
  std::string path;  // JSON path inside the file, "objects/0/components/1/fields/speed"
  std::string message;

  // "file: path: message" (the path is left out when empty).
  std::string Text() const;
  friend bool operator==(const AssetProblem&, const AssetProblem&) = default;
};

class AssetError : public std::runtime_error {
 public:
  explicit AssetError(std::vector<AssetProblem> problems);
  AssetError(std::string file, std::string path, std::string message)
      : AssetError(std::vector<AssetProblem>{{std::move(file), std::move(path), std::move(message)}}) {}
  const std::vector<AssetProblem>& Problems() const { return _problems; }

 private:
  std::vector<AssetProblem> _problems;
};

}  // namespace engine
