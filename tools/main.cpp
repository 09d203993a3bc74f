// swayshot-tools: the editor's commands for the game's assets and saved data.

#include <iostream>
#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/ToolCommand.h"

namespace tools {

ToolCommand::ToolCommand(std::string n, std::string h, Setup s) : name(std::move(n)), help(std::move(h)), setup(std::move(s)) {
  All().push_back(this);
}

std::vector<ToolCommand*>& ToolCommand::All() {
  static std::vector<ToolCommand*> all;
  return all;
}

}  // namespace tools

// Only building the command table can throw past the guarded run below: a programmer error, fit to stop on.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  CLI::App cli{"swayshot-tools: asset and save-data commands"};
  cli.require_subcommand(1);
  std::map<CLI::App*, tools::ToolCommand::Run> runs;
  for (auto* c : tools::ToolCommand::All()) {
    CLI::App* sub = cli.add_subcommand(c->name, c->help);
    runs[sub] = c->setup(*sub);
  }
  // A verb that is not one of ours is named as such, not answered with "A subcommand is required".
  if (argc > 1 && argv[1][0] != '-') {
    const std::string verb = argv[1];
    std::string known;
    bool found = false;
    for (auto* c : tools::ToolCommand::All()) {
      found = found || c->name == verb;
      known += (known.empty() ? "" : ", ") + c->name;
    }
    if (!found) {
      std::cerr << "swayshot-tools: unknown command '" << verb << "' (expected one of: " << known << "; see --help)\n";
      return 2;
    }
  }
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e, std::cout, std::cerr);
  }
  for (auto& [sub, run] : runs)
    if (sub->parsed()) {
      try {
        return run();
      } catch (const std::exception& e) {
        std::cerr << "swayshot-tools " << sub->get_name() << ": " << e.what() << "\n";
        return 1;
      }
    }
  return 1;
}
