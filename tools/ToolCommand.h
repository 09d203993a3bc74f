#pragma once
// One command of swayshot-tools. Each command lives in its own file and registers itself:
//
//   static tools::ToolCommand validate{"validate", "Check asset files", [](CLI::App& cmd) {
//     auto paths = std::make_shared<std::vector<std::string>>();
//     cmd.add_option("paths", *paths);
//     return [paths] { return RunValidate(*paths); };   // returns the exit code
//   }};

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tools {

struct ToolCommand {
  using Run = std::function<int()>;
  using Setup = std::function<Run(CLI::App&)>;
  ToolCommand(std::string name, std::string help, Setup setup);

  std::string name, help;
  Setup setup;

  static std::vector<ToolCommand*>& All();
};

}  // namespace tools
