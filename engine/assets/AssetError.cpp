/*
 * Formats problems as text, one per line, to become the exception's what() message.
 */
#include "engine/assets/AssetError.h"

namespace engine {

std::string AssetProblem::Text() const {
  std::string t = file.empty() ? std::string("<no file>") : file;
  t += ": ";
  if (!path.empty()) t += path + ": ";
  return t + message;
}

namespace {
std::string Join(const std::vector<AssetProblem>& problems) {
  std::string s;
  for (auto& p : problems) {
    if (!s.empty()) s += '\n';
    s += p.Text();
  }
  return s.empty() ? std::string("asset error") : s;
}
}  // namespace

// The base is initialised before the member, so Join reads the list before it is moved away.
AssetError::AssetError(std::vector<AssetProblem> problems) : std::runtime_error(Join(problems)), _problems(std::move(problems)) {}

}  // namespace engine
